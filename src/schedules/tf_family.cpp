#include "schedules/tf_family.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "controls/datasource.h"
#include "controls/tzcheckbox.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "model/matter_session.h"

namespace mw::schedules {

TF_Family::TF_Family(model::MatterSession& session, QWidget* parent)
    : TOneTableScreen("TF_Family", "Family Data", "family", session, parent) {
  BuildUi();
}


void TF_Family::Position() { Session().PositionKeyed("family", true); }

void TF_Family::BuildUi() {
  TFieldMaker make(DataSource1(), this);
  QWidget* head = BuildHead(make);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("ScrollBox1");
  scroll->setWidgetResizable(true);
  scroll->setWidget(BuildPanel(make));

  QDialogButtonBox* buttons = CloseButton();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(head);
  layout->addWidget(scroll, 1);
  layout->addWidget(buttons);
  resize(940, 680);
}

// Ages, dates, children and custody: above the scrolling panel.
QWidget* TF_Family::BuildHead(TFieldMaker& make) {
  auto* head = new QWidget(this);
  make.SetPage(head);
  auto* grid = new QGridLayout(head);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addLayout(Row({make.Label("Husband's age:"), make.Edit("husbage", 4), make.Label("Wife's age:"),
                       make.Edit("wifeage", 4), make.Label("Date married::"), make.Edit("datemarrie", 11)}),
                  0, 0, 1, 2);
  grid->addLayout(Row({make.Label("Date :"), make.Edit("datediv", 11),
                       make.Choice("divsep", {"separated", "divorced", "N/A"}, 3, {"", "", " "})}),
                  1, 0, 1, 2);
  grid->addLayout(Row({make.Label("Number of dependent children under 21"), make.Edit("deps", 3)}), 2, 0, 1, 2);
  auto* children = new QVBoxLayout;
  children->addWidget(make.Label("Names and ages of children:"));
  children->addWidget(make.Memo("depnames", 4));
  grid->addLayout(children, 3, 0);
  auto* custody = new QVBoxLayout;
  custody->addWidget(make.Label("Custody of children"));
  custody->addWidget(make.Choice("custody", {"Husband", "Wife", "Joint", "N/A"}, 2));
  custody->addStretch(1);
  grid->addLayout(custody, 3, 1);
  grid->setColumnStretch(0, 1);
  return head;
}

// Everything from the children of a prior marriage down.
QWidget* TF_Family::BuildPanel(TFieldMaker& make) {
  auto* panel = new QWidget;
  panel->setObjectName("ScrollPanel");
  make.SetPage(panel);
  auto* v = new QVBoxLayout(panel);
  v->addLayout(Row({make.Label("Minor children of prior marriage:  "), make.Check("childpri1", "Husband"),
                    make.Check("childpri2", "Wife")}));

  // Support paid or received in connection with a prior marriage, per spouse.
  auto* support = new QGridLayout;
  auto spouse = [&](int row, const char* who, const char* paying, const char* receiving, const char* alimony,
                    const char* child_support) {
    support->addWidget(make.Label(who), row, 0);
    support->addLayout(Row({make.Check(paying, "Paying"), make.Check(receiving, "Receiving   $"),
                            make.Edit(alimony, 12), make.Label("as alimony (maintenance) and/or")}),
                       row, 1);
    support->addLayout(Row({make.Label("$"), make.Edit(child_support, 12),
                            make.Label("child support in connection with prior marriage")}),
                       row + 1, 1);
  };
  spouse(0, "Husband", "paying1", "rec1", "husbalim", "hsupport");
  spouse(2, "Wife", "paying2", "rec2", "wifealim", "wsupport");
  support->setColumnStretch(1, 1);
  v->addLayout(support);

  v->addWidget(make.Label("Custody of children of prior marriage:"));
  v->addWidget(make.Memo("priorcust"));
  v->addLayout(Row({make.Label("Marital residence occupied by"),
                    make.Choice("resid", {"Husband", "Wife", "Both", "N/A"}, 4)}));

  // The spouses side by side: husband left, wife right, made in that order
  // so that the tab order follows.
  auto* pairs = new QGridLayout;
  int row = 0;
  using Maker = std::function<QWidget*(const char*)>;
  const Maker memo = [&](const char* field) { return make.Memo(field); };
  const Maker edit = [&](const char* field) { return make.Edit(field); };
  auto pair = [&](const Maker& control, const char* left_label, const char* left, const char* right_label,
                  const char* right) {
    pairs->addWidget(make.Label(left_label), row, 0);
    pairs->addWidget(control(left), row + 1, 0);
    pairs->addWidget(make.Label(right_label), row, 1);
    pairs->addWidget(control(right), row + 1, 1);
    row += 2;
  };
  pair(memo, "Husband's present address", "husbaddr", "Wife's present address", "wifaddr");
  pair(edit, "Occupation of Husband", "husbocc", "Occupation of Wife", "wifeocc");
  pair(memo, "Husband's Employer", "husbemp", "Wife's Employer", "wifeemp");
  pair(memo, "Husband's education, training and skills", "husbedu", "Wife's education, training and skills",
       "wifeedu");
  pair(memo, "Husband's health", "husbhealth", "Wife's health", "wifehealth");
  v->addLayout(pairs);
  v->addWidget(make.Label("Children's health"));
  v->addWidget(make.Memo("childhealt"));
  v->addStretch(1);
  return panel;
}

void RunFamily(QWidget* parent, model::MatterSession& session) { RunScreen<TF_Family>(parent, session); }

}  // namespace mw::schedules
