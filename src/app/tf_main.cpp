#include "app/tf_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "app/review_route.h"
#include "app/tf_attorneys.h"
#include "app/tf_review.h"
#include "app/help_keys.h"
#include "app/help_window.h"
#include "app/tf_splash.h"
#include "controls/interaction.h"
#include "matters/datadir.h"
#include "matters/tf_general.h"
#include "matters/tf_selectmatter.h"
#include "model/datapath.h"

namespace mw::app {

TF_Main::TF_Main() {
  setObjectName("TF_Main");
  setWindowTitle("QuorvaneTessaline Marrowick");
  BuildMenus();
  auto* panel = new QLabel("QuorvaneTessaline Main Menu", this);
  panel->setObjectName("StatusPanel");
  statusBar()->addWidget(panel, 1);
  controls::SetDialogParent(this);
  InstallHelpKey();
}

TF_Main::~TF_Main() {
  // The general screen is bound to the session, which goes with this object.
  delete general_;
  general_ = nullptr;
  controls::SetDialogParent(nullptr);
}

void TF_Main::BuildMenus() {
  struct Item {
    const char* menu;
    const char* text;
    const char* hint;  // nullptr: no tool bar button
    const char* name;
    void (TF_Main::*handler)();
    QStyle::StandardPixmap icon;
  };
  const Item items[] = {
      {"&File", "&New", "Start a new matter", "New1", &TF_Main::New1Click, QStyle::SP_FileIcon},
      {"&File", "&Open", "Open a different matter", "Open1", &TF_Main::Open1Click, QStyle::SP_DialogOpenButton},
      {"&File", "&Print", "Print", "Print1", &TF_Main::Print1Click, QStyle::SP_FileDialogDetailedView},
      {"&File", "A&ttorneys...", nullptr, "Attorneys1", &TF_Main::Attorneys1Click, QStyle::SP_FileIcon},
      {"&File", "&Exit", nullptr, "Exit1", &TF_Main::Exit1Click, QStyle::SP_DialogCloseButton},
      {"F&orms", "&Family", "Family Form", "Family1", &TF_Main::Family1Click, QStyle::SP_DirHomeIcon},
      {"F&orms", "&Expenses", "Expenses", "Expenses1", &TF_Main::Expenses1Click, QStyle::SP_FileDialogListView},
      {"F&orms", "&Gross Income", "Income Form", "GrossIncome1", &TF_Main::GrossIncome1Click,
       QStyle::SP_ArrowUp},
      {"F&orms", "&Assets", "Assets", "Assets1", &TF_Main::Assets1Click, QStyle::SP_DriveHDIcon},
      {"F&orms", "&Liabilities", "Liabilities", "Liabilities1", &TF_Main::Liabilities1Click,
       QStyle::SP_ArrowDown},
      {"F&orms", "&Summary", "Summary", "Summary1", &TF_Main::Summary1Click, QStyle::SP_FileDialogInfoView},
      {"F&orms", "G&uidelines", "Maintenance and child support guidelines", "Guidelines1",
       &TF_Main::Guidelines1Click, QStyle::SP_FileDialogContentsView},
      {"F&orms", "&Review", "Review before it is sworn", "Review1", &TF_Main::Review1Click,
       QStyle::SP_DialogApplyButton},
  };
  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QMenu* menu = nullptr;
  QString current;
  auto add = [&](const Item& it) {
    if (current != it.menu) {
      menu = menuBar()->addMenu(it.menu);
      current = it.menu;
    }
    QAction* a = menu->addAction(style()->standardIcon(it.icon), it.text);
    a->setObjectName(it.name);
    connect(a, &QAction::triggered, this, it.handler);
    if (it.hint != nullptr) {
      a->setToolTip(it.hint);
      a->setIconText(QString(it.text).remove('&'));
    }
    return a;
  };
  QList<QAction*> file_actions, form_actions;
  for (const Item& it : items) {
    QAction* a = add(it);
    if (a->objectName() == "Review1") a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    if (it.hint == nullptr) continue;
    (QString(it.menu) == "&File" ? file_actions : form_actions).push_back(a);
  }
  QAction* network = menuBar()->addAction("Change_Data_&Network_Path");
  network->setObjectName("NetworkPath1");
  connect(network, &QAction::triggered, this, &TF_Main::NetworkPath1Click);
  QMenu* help = menuBar()->addMenu("&Help");
  QAction* about = help->addAction("&About");
  about->setObjectName("About1");
  connect(about, &QAction::triggered, this, &TF_Main::About1Click);
  QAction* contents = help->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), "&Contents");
  contents->setObjectName("Contents1");
  contents->setToolTip("Help");
  contents->setIconText("Help");
  connect(contents, &QAction::triggered, this, &TF_Main::Contents1Click);

  bar->addActions(file_actions);
  bar->addSeparator();
  auto* shortcut = new QLabel("Shortcut to Forms ", bar);
  shortcut->setObjectName("ShortcutLabel");
  QFont bold = shortcut->font();
  bold.setBold(true);
  shortcut->setFont(bold);
  bar->addWidget(shortcut);
  bar->addActions(form_actions);
  bar->addSeparator();
  bar->addAction(contents);
}

void TF_Main::CreateGeneral() {
  general_ = new matters::TF_General(session_, this, this);
  setCentralWidget(general_);
  general_->show();
  general_->FormShow();
}

void TF_Main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The show step runs once the window is on screen, from the event loop.
  QTimer::singleShot(0, this, &TF_Main::FormShow);
}

QRect TF_Main::NormalBounds() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return geometry();
  const QRect desk = screen->availableGeometry();
  return QRect(desk.left(), 0, desk.width(), desk.height() - 30);
}

// At start-up the dialog comes before the window is shown: it is centred
// on where the window will be, as at every later opening.
void TF_Main::CentreDialog(QDialog* dialog) const {
  const QRect area = isVisible() ? frameGeometry() : NormalBounds();
  dialog->adjustSize();
  QRect box = dialog->frameGeometry();
  box.moveCenter(area.center());
  dialog->move(box.topLeft());
}

void TF_Main::FormShow() {
  if (quit_requested_) return;
  if (QGuiApplication::primaryScreen() != nullptr) setGeometry(NormalBounds());
  setWindowTitle("QuorvaneTessaline Marrowick " MW_VERSION);
  QCoreApplication::processEvents();
  Open1Click();
}

void TF_Main::Open1Click() {
  auto* dialog = new matters::TF_SelectMatter(general_, this, this);
  general_->UpdateGeneral();
  dialog->FormShow();
  CentreDialog(dialog);
  controls::UI().ShowModal(dialog);
  delete dialog;
}

void TF_Main::QuitProgram() {
  quit_requested_ = true;
  // Ends the event loop as soon as it runs, even when the request comes
  // from a dialog shown before it started.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool TF_Main::Guards(FormId id) {
  if (id != FormId::kSummary && session_.CurrentMatter().empty()) {
    controls::UI().Message("No matter has been specified");
    Open1Click();
    return false;
  }
  general_->UpdateGeneral();
  if (id == FormId::kPrint) return true;
  if (session_.CurrentMatter().empty()) {
    if (id == FormId::kFamily || id == FormId::kExpenses) {
      controls::UI().Message("General information form is incomplete");
    }
    return false;
  }
  return true;
}

void TF_Main::RunForm(FormId id) {
  if (!Guards(id)) return;
  if (const FormRunner* run = FindForm(id)) (*run)(this, session_);
}

void TF_Main::Attorneys1Click() {
  // The table belongs in the data directory, never wherever the program runs.
  std::string error;
  if (model::DataPath().empty() && !model::LoadDataDirectory(&error)) {
    controls::UI().Message(QString::fromStdString(error));
    return;
  }
  TF_Attorneys attorneys(model::DataPath(), this);
  controls::UI().ShowModal(&attorneys);
}

void TF_Main::Review1Click() {
  if (!Guards(FormId::kReview)) return;
  TF_Review review(session_, [this](const model::Finding& f) { return OpenFinding(f); }, this);
  review.Refresh();
  controls::UI().ShowModal(&review);
}

bool TF_Main::OpenFinding(const model::Finding& finding) {
  FormId id;
  if (!FormOfFinding(finding, &id)) {
    ShowFinding(general_, finding);
    return false;
  }
  BeforeNextModal focus([finding](QDialog* screen) { ShowFinding(screen, finding); });
  RunForm(id);
  return true;
}

void TF_Main::Print1Click() {
  if (!Guards(FormId::kPrint)) return;
  if (const FormRunner* run = FindForm(FormId::kPrint)) {
    (*run)(this, session_);
  } else {
    controls::UI().Message("Printing the statement is not available in this version yet.");
  }
}

void TF_Main::Exit1Click() { close(); }

void TF_Main::closeEvent(QCloseEvent* event) {
  if (general_ != nullptr && !quit_requested_) {
    try {
      general_->UpdateGeneral();
    } catch (const std::exception& e) {
      // The record could not be stored: the program stays open with it.
      controls::UI().Error("Marrowick", QString::fromLocal8Bit(e.what()));
      event->ignore();
      return;
    }
  }
  event->accept();
  QCoreApplication::quit();
}

void TF_Main::NetworkPath1Click() {
  if (!matters::ChangeDataDirectory(nullptr)) return;
  QCoreApplication::processEvents();
  Open1Click();
}

void TF_Main::About1Click() {
  auto* splash = new TF_Splash(this);
  controls::UI().ShowModal(splash);
  delete splash;
}

void TF_Main::Contents1Click() { ShowHelp(); }

}  // namespace mw::app
