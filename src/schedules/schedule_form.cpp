#include "schedules/schedule_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "dataset/tzdbf.h"
#include "model/matter_session.h"
#include "schedules/schedule_panel.h"

namespace mw::schedules {
namespace {

constexpr int kIndexWidth = 210;

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName("Heading");
  QFont f = label->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  label->setFont(f);
  return label;
}

// The index shows a schedule by its caption up to the explanation in
// brackets ("Vehicles"), unless an earlier one reads so already ("Other"):
// then by the beginning of its caption.  The whole caption is its tool tip.
QString IndexText(const std::string& caption, const QListWidget* index) {
  const size_t bracket = caption.find(" (");
  const QString text = QString::fromStdString(caption.substr(0, bracket));
  if (index->findItems(text, Qt::MatchExactly).isEmpty()) return text;
  const QString whole = QString::fromStdString(caption);
  return whole.size() <= 40 ? whole : whole.left(39) + QChar(0x2026);
}

}  // namespace

const char* const kScheduleStatusText =
    "   Press + (Ctrl+Ins) to add a new account. Press - (Ctrl+Del) to delete the current account. "
    "Ctrl+PgUp / Ctrl+PgDown: previous / next account.";

void ShowScreenModal(QDialog* dialog) { controls::UI().ShowModal(dialog); }

QSize ScreenSize(const QWidget* widget, QSize wanted) {
  const QScreen* screen = widget->screen();
  if (screen == nullptr) return wanted;
  // Leave room for a window frame and a panel of the desktop.
  const QSize room = screen->availableGeometry().size() - QSize(16, 48);
  return wanted.boundedTo(room);
}

QScrollArea* MakeScrollBox(QWidget* column, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName("ScrollBox1");
  scroll->setWidget(column);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

QPushButton* MakeCloseButton(QDialog* dialog) {
  auto* close = new QPushButton("&Close", dialog);
  close->setObjectName("CloseButton");
  close->setAutoDefault(false);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  return close;
}

TScheduleForm::TScheduleForm(const std::vector<model::ScheduleDef>& schedules, const QString& caption_prefix,
                             model::MatterSession& session, QWidget* parent)
    : QDialog(parent), caption_prefix_(caption_prefix), session_(session) {
  BuildUi(schedules);
  connect(qApp, &QApplication::focusChanged, this, &TScheduleForm::FocusChanged);
}

TScheduleForm::~TScheduleForm() = default;

void TScheduleForm::BuildUi(const std::vector<model::ScheduleDef>& schedules) {
  list_ = new QListWidget(this);
  list_->setObjectName("ScheduleList");
  list_->setFixedWidth(kIndexWidth);
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setToolTip("Click a schedule to go to it");

  auto* column = new QWidget;
  column->setObjectName("ScheduleColumn");
  auto* column_layout = new QVBoxLayout(column);
  for (const model::ScheduleDef& def : schedules) {
    QWidget* anchor = nullptr;
    if (!def.heading.empty()) {
      const QString heading = QString::fromStdString(def.heading);
      anchor = Heading(heading, column);
      column_layout->addWidget(anchor);
      auto* item = new QListWidgetItem(heading, list_);
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
      item->setFlags(Qt::ItemIsEnabled);  // a heading is not a place to go to
    }
    auto* panel = new TSchedulePanel(def, session_, column);
    column_layout->addWidget(panel);
    panels_.push_back(panel);
    anchors_.push_back(anchor != nullptr ? anchor : panel);
    auto* item = new QListWidgetItem(IndexText(def.caption, list_), list_);
    item->setToolTip(QString::fromStdString(def.caption));
    list_rows_.push_back(list_->row(item));
  }
  column_layout->addStretch(1);

  scroll_ = MakeScrollBox(column, this);
  auto* status = new QLabel(kScheduleStatusText, this);
  status->setObjectName("StatusText");
  status->setFrameShape(QFrame::StyledPanel);
  QPushButton* close = MakeCloseButton(this);

  auto* body = new QHBoxLayout;
  body->addWidget(list_);
  body->addWidget(scroll_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(bottom);

  connect(list_, &QListWidget::currentRowChanged, this, &TScheduleForm::ListRowChanged);
  resize(ScreenSize(this, QSize(1000, 720)));
}

std::vector<dataset::TTzDbf*> TScheduleForm::Tables() const {
  std::vector<dataset::TTzDbf*> tables;
  for (TSchedulePanel* p : panels_) tables.push_back(&p->Table());
  return tables;
}

std::vector<std::string> TScheduleForm::TableKeys() const {
  std::vector<std::string> keys;
  for (TSchedulePanel* p : panels_) keys.push_back(p->Def().table);
  return keys;
}

TSchedulePanel* TScheduleForm::Schedule(std::string_view key_or_component) const {
  for (TSchedulePanel* p : panels_) {
    if (p->Def().table == key_or_component || p->Catalogued().component == key_or_component) return p;
  }
  return nullptr;
}

void TScheduleForm::PositionTables() {
  for (size_t i = 0; i < panels_.size(); ++i) {
    panels_[i]->Position(static_cast<int>(i) == first_record_schedule_);
  }
}

void TScheduleForm::FormShow() {
  scroll_->verticalScrollBar()->setValue(0);
  setWindowTitle(caption_prefix_ + controls::ToQString(session_.CurrentMatter()));
  if (!panels_.empty() && !panels_.front()->Boxes().empty()) panels_.front()->Boxes().front()->setFocus();
}

bool TScheduleForm::StoreAll() {
  bool stored = true;
  for (TSchedulePanel* p : panels_) stored = p->StorePending() && stored;
  return stored;
}

void TScheduleForm::FormClose() {
  StoreAll();
  for (TSchedulePanel* p : panels_) p->CloseTable();
}

void TScheduleForm::done(int result) {
  for (TSchedulePanel* p : panels_) {
    if (!p->ConfirmNotKept()) return;
  }
  if (!StoreAll()) return;
  QDialog::done(result);
}

void TScheduleForm::ShowSchedule(int index) {
  if (index < 0 || index >= static_cast<int>(panels_.size())) return;
  scroll_->verticalScrollBar()->setValue(anchors_[static_cast<size_t>(index)]->y());
  const auto& boxes = panels_[static_cast<size_t>(index)]->Boxes();
  if (!boxes.empty()) boxes.front()->setFocus(Qt::OtherFocusReason);
}

void TScheduleForm::ListRowChanged(int row) {
  for (size_t i = 0; i < list_rows_.size(); ++i) {
    if (list_rows_[i] == row) ShowSchedule(static_cast<int>(i));
  }
}

// The index follows the focus as the user tabs from schedule to schedule.
void TScheduleForm::FocusChanged(QWidget*, QWidget* now) {
  for (QWidget* w = now; w != nullptr && w != this; w = w->parentWidget()) {
    auto* panel = dynamic_cast<TSchedulePanel*>(w);
    if (panel == nullptr) continue;
    for (size_t i = 0; i < panels_.size(); ++i) {
      if (panels_[i] != panel) continue;
      const QSignalBlocker block(list_);
      list_->setCurrentRow(list_rows_[i]);
    }
    return;
  }
}

}  // namespace mw::schedules
