// What the schedule screens share: a modal dialog that stores its tables'
// pending changes and closes them when it closes, and a maker of
// data-aware controls bound to one data source and named after their fields.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLayout;

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {
class MatterSession;
}

namespace mw::controls {
class TTzCheckBox;
class TTzDataSource;
class TTzEdit;
class TTzMemo;
class TTzRadioGroup;
}  // namespace mw::controls

namespace mw::schedules {

class TScheduleScreen : public QDialog {
 public:
  explicit TScheduleScreen(QWidget* parent);

  // Runs just before the screen is shown.
  virtual void FormShow() {}
  // Close step: each table in edit or insert state is stored (a post the
  // screen refuses is dropped silently), then closed.  Runs once; an error
  // while storing leaves the tables open and is passed on.
  virtual void FormClose();
  bool Closed() const { return closed_; }

 protected:
  // Tables closed by the close step, in the order given.
  void AddTable(dataset::TTzDbf* table) { tables_.push_back(table); }
  // The close button and the window's close control run the close step
  // first; the screen stays open when storing fails.
  void done(int result) override;

 private:
  std::vector<dataset::TTzDbf*> tables_;
  bool closed_ = false;
};

// A screen over one table of the current matter: the session's dataset of
// the table and the data source that the screen's controls share.
class TOneTableScreen : public TScheduleScreen {
 public:
  TOneTableScreen(const char* form_name, const QString& caption, const char* table_key,
                  model::MatterSession& session, QWidget* parent);
  ~TOneTableScreen() override;

  controls::TTzDataSource* DataSource1() const { return source_; }
  // Opens the table and puts it on the current matter's data.
  virtual void Position() = 0;

 protected:
  dataset::TTzDbf& Dataset() const { return *table_; }
  model::MatterSession& Session() const { return session_; }
  // The standard close button, named BitBtn1.
  QDialogButtonBox* CloseButton();

 private:
  model::MatterSession& session_;
  dataset::TTzDbf* table_;
  controls::TTzDataSource* source_;
};

// Runs the show step, shows the screen modally and makes sure its close
// step ran, also when the dialog was ended without closing.
void ShowScreen(TScheduleScreen& screen);

// A Forms command's screen: create, position, show, close.
template <typename Screen>
void RunScreen(QWidget* parent, model::MatterSession& session) {
  Screen screen(session, parent);
  screen.Position();
  ShowScreen(screen);
}

// Makes the controls of one screen area: each bound to the data source
// and named after its field, parented to the current page.
class TFieldMaker {
 public:
  TFieldMaker(controls::TTzDataSource* source, QWidget* page) : source_(source), page_(page) {}

  QWidget* Page() const { return page_; }
  void SetPage(QWidget* page) { page_ = page; }

  // width_chars > 0 fixes the edit's width to that many average characters.
  controls::TTzEdit* Edit(const char* field, int width_chars = 0);
  controls::TTzMemo* Memo(const char* field, int lines = 3);
  controls::TTzCheckBox* Check(const char* field, const QString& caption);
  // values: the stored value of each entry where it differs from its text.
  controls::TTzRadioGroup* Choice(const char* field, const QStringList& items, int columns,
                                  const QStringList& values = {});
  QLabel* Label(const QString& text, bool wrap = false);
  QLabel* Heading(const QString& text);

 private:
  controls::TTzDataSource* source_;
  QWidget* page_;
};

// A horizontal row of widgets and labels, closed by a stretch.
QLayout* Row(std::initializer_list<QWidget*> widgets);

// A form of lines on one page: a wrapped label (or a memo), its control and
// whatever stands beside the control.
class TFormLines {
 public:
  explicit TFormLines(QWidget* page);
  void Add(QWidget* label, std::initializer_list<QWidget*> controls);
  // A widget across the whole line (a heading, a memo).
  void AddWide(QWidget* widget);
  // Closes the form with a stretch below the last line.
  void End();

 private:
  QGridLayout* grid_;
  int row_ = 0;
};

}  // namespace mw::schedules
