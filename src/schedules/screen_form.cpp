#include "schedules/screen_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "controls/apperror.h"
#include "controls/datasource.h"
#include "controls/interaction.h"
#include "controls/tzcheckbox.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "dataset/tzdbf.h"
#include "model/matter_session.h"

namespace mw::schedules {

using dataset::TDataSetState;

TScheduleScreen::TScheduleScreen(QWidget* parent) : QDialog(parent) {}

void TScheduleScreen::FormClose() {
  if (closed_) return;
  for (dataset::TTzDbf* t : tables_) model::PostPending(*t);
  for (dataset::TTzDbf* t : tables_) t->Close();
  closed_ = true;
}

void TScheduleScreen::done(int result) {
  if (!controls::Guarded([this] { FormClose(); })) return;
  QDialog::done(result);
}

TOneTableScreen::TOneTableScreen(const char* form_name, const QString& caption, const char* table_key,
                                 model::MatterSession& session, QWidget* parent)
    : TScheduleScreen(parent),
      session_(session),
      table_(&session.Table(table_key)),
      source_(new controls::TTzDataSource(this)) {
  setObjectName(form_name);
  setWindowTitle(caption);
  source_->setObjectName("DataSource1");
  source_->SetDataSet(table_);
  AddTable(table_);
}

TOneTableScreen::~TOneTableScreen() { source_->SetDataSet(nullptr); }

QDialogButtonBox* TOneTableScreen::CloseButton() {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setObjectName("BitBtn1");
  close->setText("&Close");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return buttons;
}

void ShowScreen(TScheduleScreen& screen) {
  screen.FormShow();
  controls::UI().ShowModal(&screen);
  screen.FormClose();
}

controls::TTzEdit* TFieldMaker::Edit(const char* field, int width_chars) {
  auto* e = new controls::TTzEdit(page_);
  e->SetDataSource(source_);
  e->SetDataField(field);
  if (width_chars > 0) e->setFixedWidth(e->fontMetrics().averageCharWidth() * width_chars + 12);
  return e;
}

controls::TTzMemo* TFieldMaker::Memo(const char* field, int lines) {
  auto* m = new controls::TTzMemo(page_);
  m->SetDataSource(source_);
  m->SetDataField(field);
  m->setTabChangesFocus(true);
  m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 12);
  return m;
}

controls::TTzCheckBox* TFieldMaker::Check(const char* field, const QString& caption) {
  auto* c = new controls::TTzCheckBox(page_);
  c->setText(caption);
  c->SetDataSource(source_);
  c->SetDataField(field);
  return c;
}

controls::TTzRadioGroup* TFieldMaker::Choice(const char* field, const QStringList& items, int columns,
                                             const QStringList& values) {
  auto* g = new controls::TTzRadioGroup(page_);
  g->setObjectName(field);  // before the entries: their names follow the group's
  g->SetColumns(columns);
  g->SetItems(items);
  g->SetValues(values);
  g->SetDataSource(source_);
  g->SetDataField(field);
  return g;
}

QLabel* TFieldMaker::Label(const QString& text, bool wrap) {
  auto* l = new QLabel(text, page_);
  l->setWordWrap(wrap);
  return l;
}

QLabel* TFieldMaker::Heading(const QString& text) {
  QLabel* l = Label(text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch(1);
  return row;
}

TFormLines::TFormLines(QWidget* page) : grid_(new QGridLayout(page)) { grid_->setColumnStretch(0, 1); }

void TFormLines::Add(QWidget* label, std::initializer_list<QWidget*> controls) {
  if (auto* text = qobject_cast<QLabel*>(label)) text->setWordWrap(true);
  grid_->addWidget(label, row_, 0);
  // The controls keep their own widths; the label takes what is left.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : controls) row->addWidget(w);
  grid_->addLayout(row, row_, 1, Qt::AlignLeft);
  ++row_;
}

void TFormLines::AddWide(QWidget* widget) { grid_->addWidget(widget, row_++, 0, 1, 2); }

void TFormLines::End() { grid_->setRowStretch(row_, 1); }

}  // namespace mw::schedules
