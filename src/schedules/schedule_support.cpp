#include "schedules/schedule_support.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <vector>

#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"

namespace mw::schedules {
namespace {

// One piece of a sentence: wording, or the box or choice of a field.
struct Part {
  enum Kind { kText, kNumber, kLine, kChoice, kMemo } kind;
  const char* field;  // none for wording
  QString text;       // the wording, or the choice's title
  QStringList items;  // a choice's entries; the stored text is the entry's
};
using Row = std::vector<Part>;
struct Group {
  const char* name;
  const char* title;
  std::vector<Row> rows;
};

Part Text(const char* text) { return {Part::kText, nullptr, text, {}}; }
Part Number(const char* field) { return {Part::kNumber, field, {}, {}}; }
Part Line(const char* field) { return {Part::kLine, field, {}, {}}; }
Part Memo(const char* field) { return {Part::kMemo, field, {}, {}}; }
Part Choice(const char* field, const char* title, QStringList items) {
  return {Part::kChoice, field, title, std::move(items)};
}

std::vector<Group> SupportGroups() {
  const QStringList per = {"week", "month", "N/A"};
  return {
      {"SupportGroup",
       "Support Requirements",
       {
           {Choice("dpresent", "Deponent is at present", {"Paying", "Receiving", "N/A"}), Text("$"), Number("damt1"),
            Choice("presper", " Per ", per)},
           {Choice("psep", "prior to separation", {"Paid", "Received", "N/A"}), Text("$"), Number("damt2"),
            Choice("sepper", " Per ", per)},
           {Text("to cover expenses for"), Line("expfor")},
           {Choice("paymade", "These payments are being made",
                   {"voluntarily", "pursuant to court order or judgment", "pursuant to separation"})},
           {Text("and there are"), Choice("arrears", "", {"arrears", "no arrears"}),
            Text("outstanding, in the sum of $"), Number("outstandg"), Text("to date.")},
           {Text("Deponent requests for support of each child  $"), Number("childamt"),
            Choice("childper", " Per ", per)},
           {Text("Total for children  $"), Number("childtot")},
           {Text("Deponent requests for support of self  $"), Number("selfamt"), Choice("selfper", " Per ", per)},
           {Choice("dayof", "The day of the", per), Text("on which payment should be made is"), Line("pymttext")},
       }},
      {"CounselGroup",
       "Counsel Fee Requirments",
       {
           {Text("Deponent requests for counsel fee and disbursements the sum of $"), Number("reqcfee")},
           {Text("Deponent has paid counsel the sum of $"), Number("pdcfee")},
           {Text("and has agreed with counsel concerning fees as follows:")},
           {Memo("feememo")},
           {Text("There "), Choice("isretainer", "", {"is", "is not"}),
            Text("a retainer agreement or written agreement relating to payment of legal fees.")},
       }},
      {"FeesGroup",
       "Account and Appraisal Fees Requirements",
       {
           {Text("Deponent requests for accountants' fees and disbursements the sum of $"), Number("acctfee")},
           {Text("(Include basis for fee, e.g.; hourly rate, flat rate)"), Line("acctbasis")},
           {Text("Deponent requests for appraisal fees and disbursements the sum of $"), Number("appfee")},
           {Text("(Include basis for fee, e.g.; hourly rate, flat rate)"), Line("appbasis")},
           {Text("Deponent requires the services of an accountant for the following reasons:")},
           {Line("accservice")},
           {Text("Deponent requires the services of an appraiser for the following reasons:")},
           {Line("appservice")},
           {Text("Other data concerning the financial circumstances of the parties that should be brought to the "
                 "attention of the court are:")},
           {Memo("otherdata")},
       }},
      {"SignatureGroup",
       "Signatures",
       {
           {Text("Sworn to before me name:"), Line("swornbme")},
           {Text("Sworn to before me on:"), Line("sworndte")},
           {Text("Attorney Name (Signature Rule 130-1.1-a):"), Line("attorney")},
       }},
  };
}

// Wording too long for one line wraps across the whole row.
bool IsLong(const Part& part) { return part.kind == Part::kText && part.text.size() > 90; }

QWidget* MakeEdit(const Part& part, controls::TTzDataSource* source, QWidget* parent) {
  auto* edit = new controls::TTzEdit(parent);
  edit->setObjectName(part.field);
  edit->SetDataSource(source);
  edit->SetDataField(part.field);
  int width = 0;
  model::FieldType(model::Table("support"), part.field, &width);
  const int chars = part.kind == Part::kNumber ? width + 2 : width + 1;
  edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * chars + 14);
  return edit;
}

QWidget* MakePart(const Part& part, controls::TTzDataSource* source, QWidget* parent) {
  switch (part.kind) {
    case Part::kText: {
      auto* label = new QLabel(part.text, parent);
      label->setWordWrap(IsLong(part));
      return label;
    }
    case Part::kNumber:
    case Part::kLine:
      return MakeEdit(part, source, parent);
    case Part::kChoice: {
      // The choice reads as part of its sentence: its title, then its
      // entries side by side, without a frame.
      auto* choice = new controls::TTzRadioGroup(parent);
      choice->setObjectName(part.field);
      choice->setAccessibleName(part.text.trimmed());
      choice->SetItems(part.items);
      choice->SetColumns(static_cast<int>(part.items.size()));
      choice->SetDataSource(source);
      choice->SetDataField(part.field);
      choice->setStyleSheet("QGroupBox { border: none; margin: 0; padding: 0; }");
      choice->layout()->setContentsMargins(0, 0, 0, 0);
      return choice;
    }
    case Part::kMemo: {
      auto* memo = new controls::TTzMemo(parent);
      memo->setObjectName(part.field);
      memo->SetDataSource(source);
      memo->SetDataField(part.field);
      memo->setTabChangesFocus(true);
      memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 12);
      return memo;
    }
  }
  return nullptr;
}

}  // namespace

void BuildSupportGroups(controls::TTzDataSource* source, QWidget* parent, QBoxLayout* layout) {
  for (const Group& g : SupportGroups()) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(g.name);
    auto* rows = new QVBoxLayout(group);
    auto* title = new QLabel(g.title, group);
    title->setObjectName("Title");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    rows->addWidget(title);
    for (const Row& row : g.rows) {
      auto* line = new QHBoxLayout;
      bool stretches = false;
      for (const Part& part : row) {
        if (part.kind == Part::kChoice && !part.text.trimmed().isEmpty()) {
          auto* title = new QLabel(part.text.trimmed(), group);
          title->setObjectName(QString(part.field) + "Title");
          line->addWidget(title);
        }
        const bool stretch = part.kind == Part::kMemo || IsLong(part);
        line->addWidget(MakePart(part, source, group), stretch ? 1 : 0);
        stretches = stretches || stretch;
      }
      if (!stretches) line->addStretch(1);
      rows->addLayout(line);
    }
    layout->addWidget(group);
  }
}

}  // namespace mw::schedules
