#include "schedules/tf_summary.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/apperror.h"
#include "controls/datasource.h"
#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "controls/tzradiogroup.h"
#include "dataset/tzdbf.h"
#include "model/date_check.h"
#include "model/matter_session.h"
#include "schedules/schedule_form.h"
#include "schedules/schedule_panel.h"
#include "schedules/schedule_support.h"

namespace mw::schedules {

TF_Summary::TF_Summary(model::MatterSession& session, QWidget* parent)
    : QDialog(parent), session_(session), support_(&session.Table("support")) {
  setObjectName("TF_Summary");
  support_source_ = new controls::TTzDataSource(this);
  support_source_->setObjectName("T_SupportSource");
  support_source_->SetDataSet(support_);
  BuildUi();
}

TF_Summary::~TF_Summary() {
  support_->Close();
  support_source_->SetDataSet(nullptr);
}

void TF_Summary::BuildUi() {
  auto* column = new QWidget;
  column->setObjectName("SummaryColumn");
  auto* column_layout = new QVBoxLayout(column);
  transfers_ = new TSchedulePanel(model::TransferSchedule(), session_, column);
  column_layout->addWidget(transfers_);
  date_box_ = transfers_->Box("xdate");
  date_box_->installEventFilter(this);
  BuildSupportGroups(support_source_, column, column_layout);
  column_layout->addStretch(1);

  scroll_ = MakeScrollBox(column, this);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(MakeCloseButton(this));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_, 1);
  layout->addLayout(bottom);
  resize(ScreenSize(this, QSize(1000, 720)));
}

dataset::TTzDbf& TF_Summary::T_Axfered() const { return transfers_->Table(); }

std::vector<dataset::TTzDbf*> TF_Summary::Tables() const { return {&T_Axfered(), support_}; }

std::vector<std::string> TF_Summary::TableKeys() const { return {model::TransferSchedule().table, "support"}; }

void TF_Summary::PositionTables() {
  transfers_->Position();
  session_.PositionFiltered("support");
}

void TF_Summary::ChooseWhenEmpty(const char* field, int index) {
  auto* choice = findChild<controls::TTzRadioGroup*>(field);
  if (choice != nullptr && choice->ItemIndex() < 0) choice->ChooseItem(index);
}

void TF_Summary::FormShow() {
  scroll_->verticalScrollBar()->setValue(0);
  setWindowTitle("Summary - " + controls::ToQString(session_.CurrentMatter()));
  ChooseWhenEmpty("isretainer", 0);  // "is"
  ChooseWhenEmpty("arrears", 0);     // "arrears"
  if (!transfers_->Boxes().empty()) transfers_->Boxes().front()->setFocus();
}

bool TF_Summary::StoreAll() {
  bool stored = transfers_->StorePending();
  const auto state = support_->State();
  if (state == dataset::TDataSetState::dsEdit || state == dataset::TDataSetState::dsInsert) {
    stored = controls::Guarded([this] { support_->Post(); }) && stored;
  }
  return stored;
}

void TF_Summary::FormClose() {
  StoreAll();
  transfers_->CloseTable();
  support_->Close();
}

void TF_Summary::done(int result) {
  if (!transfers_->ConfirmNotKept() || !StoreAll()) return;
  QDialog::done(result);
}

bool TF_Summary::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the box for another control, not the window losing the focus.
  // The check runs once the focus has arrived in the next control, so that
  // the message box does not interrupt the move.
  if (watched == date_box_ && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      QTimer::singleShot(0, this, &TF_Summary::TzEdit1Exit);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TF_Summary::TzEdit1Exit() {
  // A warning only: the text stays as typed and is stored.
  if (!model::IsDateText(controls::ToAnsi(transfers_->BoxText("xdate")))) controls::UI().Message("Date Error");
}

void RunSummary(QWidget* parent, model::MatterSession& session) { RunScheduleScreen<TF_Summary>(parent, session); }

}  // namespace mw::schedules
