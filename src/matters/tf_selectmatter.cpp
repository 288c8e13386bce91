#include "matters/tf_selectmatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/datapath.h"
#include "controls/interaction.h"
#include "dbf/datetext.h"
#include "index/semaphore.h"
#include "matters/datadir.h"
#include "matters/matter_shell.h"
#include "matters/tf_general.h"
#include "matters/text.h"
#include "platform/env.h"
#include "schedules/catalogue.h"

namespace mw::matters {
namespace {

const char kDefaultMatterText[] = "Matter goes here";

double TodayValue() {
  platform::CalendarDate d = platform::CurrentEnv()->Today();
  char stored[16];
  std::snprintf(stored, sizeof stored, "%04d%02d%02d", d.year, d.month, d.day);
  return dbf::DateToValue(dbf::DateFromStored(stored));
}

}  // namespace

TF_SelectMatter::TF_SelectMatter(TF_General* general, MatterShell* shell, QWidget* parent)
    : QDialog(parent), general_(general), shell_(shell), t_matter_(std::make_unique<dataset::TTzDbf>("T_Matter")) {
  setObjectName("TF_SelectMatter");
  setWindowTitle("Quorvane Marrowick - Select Matter");
  // No close box: the dialog ends through its buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  auto* heading = new QLabel("Marrowick Statement Version 2.0", this);
  heading->setObjectName("Heading");
  QFont big = heading->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  heading->setFont(big);

  path_ = new QLabel(this);
  path_->setObjectName("PathLabel");
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* path_button = new QToolButton(this);
  path_button->setObjectName("PathButton");
  path_button->setText("...");
  path_button->setToolTip("Change Data Path");
  connect(path_button, &QToolButton::clicked, this, &TF_SelectMatter::PathClick);

  list_ = new QListWidget(this);
  list_->setObjectName("MatterList");
  list_->setToolTip("Double-click to select");
  list_->setMinimumSize(420, 260);
  connect(list_, &QListWidget::itemDoubleClicked, this, &TF_SelectMatter::ListDoubleClicked);

  auto button = [this](const char* name, const char* text, void (TF_SelectMatter::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  QPushButton* open = button("OpenButton", "Open the selected existing matter", &TF_SelectMatter::OpenClick);
  QPushButton* create = button("BitBtn1", "Press to create a new matter", &TF_SelectMatter::BitBtn1Click);
  QPushButton* del = button("DeleteButton", "Delete the selected matter", &TF_SelectMatter::DeleteClick);
  QPushButton* quit = button("QuitButton", "Quit program", &TF_SelectMatter::QuitClick);
  create->setDefault(true);

  auto* path_row = new QHBoxLayout;
  path_row->addWidget(new QLabel("Data directory:", this));
  path_row->addWidget(path_, 1);
  path_row->addWidget(path_button);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {open, create, del}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(quit);

  auto* body = new QHBoxLayout;
  body->addWidget(list_, 1);
  body->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(path_row);
  layout->addLayout(body, 1);
}

TF_SelectMatter::~TF_SelectMatter() = default;

void TF_SelectMatter::FormShow() {
  LoadDataDirectory();
  path_->setText(FromAnsi(app::DataPath()));
  t_matter_->Close();
  schedules::Configure(*t_matter_, schedules::Table("general"), app::DataPath(), true);
  t_matter_->Open();
  FillList();
}

void TF_SelectMatter::FillList() {
  list_->clear();
  QStringList names;
  if (t_matter_->Active()) {
    // One reader registration for the whole walk: the list is read as one
    // consistent whole, and the steps do not each register and leave again
    // (a writer elsewhere waits for the walk, a moment).
    const index::ReadRegistration walk(t_matter_->WorkArea());
    for (t_matter_->First(); !t_matter_->Eof(); t_matter_->Next()) {
      names << FromAnsi(t_matter_->FieldByName("matter")->AsString());
    }
  }
  list_->addItems(names);
  list_->setCurrentRow(-1);
  list_->clearSelection();
}

QString TF_SelectMatter::Selected() const {
  QListWidgetItem* item = list_->currentItem();
  return item != nullptr && item->isSelected() ? item->text() : QString();
}

void TF_SelectMatter::Finish() {
  t_matter_->Close();
  accept();
}

void TF_SelectMatter::ListDoubleClicked(QListWidgetItem*) {
  if (!Selected().isEmpty()) OpenClick();
}

void TF_SelectMatter::OpenClick() {
  const QString name = Selected();
  if (!name.isEmpty()) {
    general_->ReopenTable();
    schedules::FindMatter(general_->TzDbf1(), ToAnsi(name));
    general_->TzDbf1().Edit();
    general_->LoadStateSelector();
  }
  Finish();
}

void TF_SelectMatter::BitBtn1Click() {
  general_->UpdateGeneral();
  general_->EnsureOpen();
  dataset::TTzDbf& table = general_->TzDbf1();
  std::string name;
  for (;;) {
    QString answer = controls::UI().Prompt("New Matter Input", "Enter the new matter", kDefaultMatterText);
    if (answer.isEmpty()) {
      controls::UI().Message("Matter cannot be null");
      continue;
    }
    if (answer == kDefaultMatterText) {
      table.First();
      general_->LoadStateSelector();
      return Finish();
    }
    bool exact = true;
    name = ToAnsi(answer, &exact);
    if (exact) break;
    controls::UI().Message("The matter name holds a character that cannot be stored; please type it again.");
  }
  if (schedules::FindMatter(table, name)) {
    controls::UI().Message("Dupe Matter is not allowed");
    table.Edit();
    general_->LoadStateSelector();
    return Finish();
  }
  general_->ReopenTable();
  if (!ReuseDeletedRecord(name)) {
    table.Insert();
    table.FieldByName("matter")->SetAsString(schedules::MatterKey(name));
  }
  table.FieldByName("adate")->SetAsDateTime(TodayValue());
  table.FieldByName("asofdate")->SetAsDateTime(TodayValue());
  general_->ClearStateSelector();
  Finish();
}

bool TF_SelectMatter::ReuseDeletedRecord(const std::string& name) {
  // The unique matter tag still holds the key of a deleted matter of this
  // name, so a new record of that name would never be listed or found.  The
  // deleted record is taken back instead, emptied as a new one would be.
  dataset::TTzDbf& table = general_->TzDbf1();
  table.SetHideDeletedRecs(false);
  bool reuse = schedules::FindMatter(table, name) && table.Deleted();
  if (reuse) table.Restore();
  table.SetHideDeletedRecs(true);
  if (!reuse) return false;
  schedules::FindMatter(table, name);
  table.Edit();
  for (int i = 0; i < table.FieldCount(); ++i) {
    dataset::TTzField* f = table.Fields(i);
    if (f->FieldName() != "MATTER") f->Clear();
  }
  return true;
}

void TF_SelectMatter::DeleteClick() {
  const QString name = Selected();
  if (!name.isEmpty() && controls::UI().Confirm("Are you sure that you want to delete " + name)) {
    general_->ReopenTable();
    dataset::TTzDbf& table = general_->TzDbf1();
    if (schedules::FindMatter(table, ToAnsi(name))) {
      table.Edit();
      table.Delete();
    }
    general_->LoadStateSelector();
  }
  Finish();
}

void TF_SelectMatter::QuitClick() {
  t_matter_->Close();
  reject();
  shell_->QuitProgram();
}

void TF_SelectMatter::PathClick() {
  QString chosen;
  if (!ChangeDataDirectory(&chosen)) return;
  path_->setText(chosen);
  t_matter_->Close();
  schedules::Configure(*t_matter_, schedules::Table("general"), app::DataPath(), true);
  t_matter_->Open();
  FillList();
}

}  // namespace mw::matters
