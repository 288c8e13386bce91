#include "matters/tf_general.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/datasource.h"
#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "controls/tzcheckbox.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "matters/datadir.h"
#include "matters/matter_shell.h"

namespace mw::matters {
namespace {

const char* const kStates[] = {
    "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware",
    "District of Columbia", "Florida", "Georgia", "Hawaii", "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky",
    "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota", "Missouri", "Montana", "Nebraska",
    "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio ",
    "Oklahoma", "Oregon", "Pennsylvania", "Puerto Rico", "Rhode Island", "South Carolina", "South Dekota",
    "Tennessee", "Texas", "Utah", "Vermont", "Virginia", "Virgin Islands", "Washington", "West Virginia",
    "Wisconsin", "Wyoming"};

QLabel* Label(const QString& text, QWidget* parent, bool bold = false) {
  auto* l = new QLabel(text, parent);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

// A date box as wide as a whole date in the font shown, so that no digit
// is cut at any scaling.
QWidget* DateBox(controls::TTzEdit* box) {
  box->setFixedWidth(controls::EntryWidthFor(box, QStringLiteral("00/00/0000")) + 2);
  return box;
}

}  // namespace

// Keeps the matter label and the custom caption in step with the record.
class TF_General::Observer : public dataset::TTzDataObserver {
 public:
  explicit Observer(TF_General* owner) : owner_(owner) {}
  void DataEvent(dataset::TDataEvent event, dataset::TTzField*) override {
    if (event == dataset::TDataEvent::deUpdateRecord) return;
    owner_->RefreshMatterLabel();
    owner_->UpdateCaptionVisibility();
  }

 private:
  TF_General* owner_;
};

TF_General::TF_General(model::MatterSession& session, MatterShell* shell, QWidget* parent)
    : QWidget(parent), session_(session), shell_(shell) {
  setObjectName("TF_General");
  setWindowTitle("General Information");
  source_ = new controls::TTzDataSource(this);
  source_->setObjectName("DataSource1");
  source_->SetDataSet(&session_.General());
  session_.BeforeStoreGeneral = [this](dataset::TTzDbf& ds) { StoreState(ds); };
  observer_ = std::make_unique<Observer>(this);
  session_.General().AddObserver(observer_.get());
  BuildUi();
}

TF_General::~TF_General() {
  session_.General().RemoveObserver(observer_.get());
  session_.BeforeStoreGeneral = nullptr;
  source_->SetDataSet(nullptr);
}

void TF_General::BuildUi() {
  auto* page = new QWidget;
  auto edit = [this, page](const char* field, int width_chars = 0) {
    auto* e = new controls::TTzEdit(page);
    e->setObjectName(field);
    e->SetDataSource(source_);
    e->SetDataField(field);
    if (width_chars > 0) e->setMinimumWidth(e->fontMetrics().averageCharWidth() * width_chars);
    if (width_chars > 0 && width_chars <= 12) e->setMaximumWidth(e->minimumWidth());
    return e;
  };
  auto memo = [this, page](const char* field) {
    auto* m = new controls::TTzMemo(page);
    m->setObjectName(field);
    m->SetDataSource(source_);
    m->SetDataField(field);
    // Four lines: the whole caption and oath fit a 1024x768 screen.
    const int lines = m->fontMetrics().lineSpacing() * 4 + 12;
    m->setMinimumHeight(lines);
    m->setMaximumHeight(lines);
    return m;
  };
  auto check = [this, page](const char* field, const char* caption) {
    auto* c = new controls::TTzCheckBox(page);
    c->setText(caption);
    c->setObjectName(field);
    c->ValueChecked = "X";
    c->ValueUnchecked = "";
    c->SetDataSource(source_);
    c->SetDataField(field);
    return c;
  };

  // The form's reference texts.
  auto* head = new QFrame(page);
  auto* head_layout = new QGridLayout(head);
  head_layout->addWidget(Label("UCS-F-MAT 33", head), 0, 0);
  head_layout->addWidget(Label("Affidavit of net worth, income and assets transferred;", head, true), 0, 1);
  head_layout->addWidget(Label("matrimonial: 22NYCRR 202.16. 3-98", head), 1, 1);
  auto* title = Label(QString::fromUtf8("Statement of Marrowick (DRL \u00A7 236)"), head, true);
  QFont tf = title->font();
  tf.setPointSizeF(tf.pointSizeF() * 1.3);
  title->setFont(tf);
  head_layout->addWidget(title, 2, 1);
  head_layout->setColumnStretch(1, 1);

  matter_ = Label("", page, true);
  matter_->setObjectName("matter");
  matter_->setFocusPolicy(Qt::NoFocus);
  QFont mf = matter_->font();
  mf.setPointSizeF(mf.pointSizeF() * 1.2);
  matter_->setFont(mf);

  auto* top = new QGridLayout;
  top->addWidget(Label("Matter:", page), 0, 0);
  top->addWidget(matter_, 0, 1, 1, 3);
  top->addWidget(Label("Date of Commencement of action:", page), 1, 0);
  top->addWidget(DateBox(edit("adate_c")), 1, 1);
  top->addWidget(Label("Index No.:", page), 1, 2, Qt::AlignRight);
  top->addWidget(edit("indexnum", 16), 1, 3);
  top->setColumnStretch(3, 1);

  // The caption: court, county, parties; a custom caption covers it.
  caption_block_ = new QWidget(page);
  auto* cap = new QGridLayout(caption_block_);
  cap->setContentsMargins(0, 0, 0, 0);
  auto* court_row = new QHBoxLayout;
  court_row->addWidget(edit("court", 30), 1);
  court_row->addWidget(Label("COURT", caption_block_, true));
  court_row->addWidget(edit("court2", 30), 1);
  cap->addLayout(court_row, 0, 0, 1, 2);
  cap->addWidget(Label("COUNTY OF", caption_block_, true), 1, 0);
  cap->addWidget(edit("county", 30), 1, 1);
  cap->addWidget(Label("Plaintiff:", caption_block_), 2, 0, Qt::AlignTop);
  cap->addWidget(memo("plainfiff"), 2, 1);
  cap->addWidget(Label("Defendant:", caption_block_), 3, 0, Qt::AlignTop);
  cap->addWidget(memo("defendant"), 3, 1);
  bypass_ = memo("bypass");
  bypass_->setMaximumHeight(QWIDGETSIZE_MAX);
  bypass_->setMinimumHeight(bypass_->fontMetrics().lineSpacing() * 10);
  bypass_->hide();

  auto* caption_button_row = new QHBoxLayout;
  auto* toggle = new QPushButton("...", page);
  toggle->setObjectName("CaptionButton");
  toggle->setMaximumWidth(32);
  connect(toggle, &QPushButton::clicked, this, &TF_General::ToggleCaption);
  auto* red = Label(
      "Press to copy and paste caption information from your word processor (this will replace all of the above "
      "information).",
      page, true);
  red->setWordWrap(true);
  red->setStyleSheet("color: #c00000;");
  caption_button_row->addWidget(toggle, 0, Qt::AlignTop);
  caption_button_row->addWidget(red, 1);

  // The deponent's sworn opening.
  state_ = new QComboBox(page);
  state_->setObjectName("state");
  state_->setEditable(true);
  for (const char* s : kStates) state_->addItem(s);
  state_->setCurrentIndex(-1);
  connect(state_, &QComboBox::activated, this, &TF_General::StatePicked);

  auto* oath = new QGridLayout;
  oath->addWidget(Label("State of:", page), 0, 0);
  oath->addWidget(state_, 0, 1);
  oath->addWidget(Label("County of:", page), 0, 2, Qt::AlignRight);
  oath->addWidget(edit("county2", 24), 0, 3);
  oath->addWidget(edit("xname", 30), 1, 0, 1, 3);
  oath->addWidget(Label("the", page), 1, 3);
  auto* parties = new QHBoxLayout;
  parties->addWidget(check("xpetition", "Petitioner"));
  parties->addWidget(check("xresponde", "Respondent"));
  parties->addWidget(check("xplaintiff", "Plaintiff"));
  parties->addWidget(check("xdefendant", "Defendant"));
  parties->addStretch(1);
  oath->addLayout(parties, 2, 0, 1, 4);
  auto* sworn = Label(
      "herein, being duly sworn, deposes and says that the following is an accurate statement as of", page);
  sworn->setWordWrap(true);
  oath->addWidget(sworn, 3, 0, 1, 3);
  oath->addWidget(DateBox(edit("asofdate_c")), 3, 3, Qt::AlignLeft);
  auto* rest = Label(
      "of my net worth (assets of whatsoever kind and nature and wherever situated minus liabilities), statements "
      "of income from all sources and statements of assets transferred of whatsoever kind and nature and wherever "
      "situated:",
      page);
  rest->setWordWrap(true);
  oath->addWidget(rest, 4, 0, 1, 4);
  oath->setColumnStretch(1, 1);
  oath->setColumnStretch(3, 1);

  auto* body = new QVBoxLayout(page);
  body->addWidget(head);
  body->addLayout(top);
  body->addWidget(caption_block_);
  body->addWidget(bypass_);
  body->addLayout(caption_button_row);
  body->addLayout(oath);
  body->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(page);
  auto* status = Label("   * Use FORMS menu or shortcut buttons to call other entry screens", this, true);
  status->setObjectName("StatusText");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll, 1);
  outer->addWidget(status);

  // Enter guards: these controls need a current matter.
  for (const char* name : {"indexnum", "court", "court2", "county", "bypass", "state", "county2", "xname",
                           "plainfiff", "defendant"}) {
    if (QWidget* w = page->findChild<QWidget*>(name)) w->installEventFilter(this);
  }
  if (state_->lineEdit() != nullptr) state_->lineEdit()->installEventFilter(this);
}

// Only the user moving into a control counts as entering it: the focus
// coming back when a window is activated again (after the selection dialog
// closed, or when a window manager hands it round) would otherwise show the
// dialog again and again while no matter is open.
static bool EnteredByUser(const QEvent* event) {
  if (event->type() != QEvent::FocusIn) return false;
  switch (static_cast<const QFocusEvent*>(event)->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      return true;
    default:
      return false;
  }
}

bool TF_General::eventFilter(QObject* watched, QEvent* event) {
  if (EnteredByUser(event) && !in_guard_ && session_.CurrentMatter().empty() && shell_ != nullptr) {
    in_guard_ = true;
    shell_->OpenCommand();
    in_guard_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

QString TF_General::CurrentMatter() const { return controls::ToQString(session_.CurrentMatter()); }

void TF_General::RefreshMatterLabel() {
  matter_->setText(session_.General().Active() ? controls::ToQString(session_.General().FieldByName("matter")->AsString()) : QString());
}

void TF_General::FormShow() {
  LoadDataDirectory();
  session_.EnsureGeneralOpen();
  session_.General().Edit();
  LoadStateSelector();
  RefreshMatterLabel();
  UpdateCaptionVisibility();
  if (session_.CurrentMatter().empty() && shell_ != nullptr) shell_->OpenCommand();
}

// The state selector is no bound control: its text goes into the record
// as the record is stored.
void TF_General::StoreState(dataset::TTzDbf& ds) {
  bool exact = true;
  ds.FieldByName("state")->SetAsString(controls::ToAnsi(state_->currentText(), &exact));
}

void TF_General::LoadStateSelector() {
  state_->setCurrentIndex(-1);
  state_->setEditText(session_.General().Active() ? controls::ToQString(session_.General().FieldByName("state")->AsString()) : QString());
  RefreshMatterLabel();
  UpdateCaptionVisibility();
}

void TF_General::ClearStateSelector() {
  state_->setCurrentIndex(-1);
  state_->setEditText(QString());
}

void TF_General::StatePicked(int index) {
  if (index < 0) return;
  session_.General().Edit();
  session_.General().FieldByName("state")->SetAsString(controls::ToAnsi(state_->itemText(index)));
}

void TF_General::UpdateCaptionVisibility() {
  if (!session_.General().Active()) return;
  ShowCustomCaption(!session_.General().FieldByName("bypass")->AsString().empty());
}

void TF_General::ToggleCaption() { ShowCustomCaption(!bypass_->isVisible()); }

void TF_General::ShowCustomCaption(bool on) {
  // A custom caption replaces the court, county and parties.
  bypass_->setVisible(on);
  caption_block_->setVisible(!on);
}

}  // namespace mw::matters
