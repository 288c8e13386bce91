// The summary screen: the assets transferred (any number of lines) and the
// matter's one record of support, counsel fee, accountant and appraiser fee
// requirements, other data for the court and the signature block.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QScrollArea;

namespace mw::dataset {
class TTzDbf;
}

namespace mw::controls {
class TTzDataSource;
}

namespace mw::model {
class MatterSession;
}

namespace mw::schedules {

class TSchedulePanel;

class TF_Summary : public QDialog {
 public:
  // Created alone, the screen holds its two tables (the session's) closed.
  explicit TF_Summary(model::MatterSession& session, QWidget* parent = nullptr);
  ~TF_Summary() override;

  dataset::TTzDbf& T_Axfered() const;
  dataset::TTzDbf& T_Support() const { return *support_; }
  // Transfers, then support; and their catalogue keys.
  std::vector<dataset::TTzDbf*> Tables() const;
  std::vector<std::string> TableKeys() const;
  TSchedulePanel* Transfers() const { return transfers_; }
  QScrollArea* ScrollBox() const { return scroll_; }

  // Opening for the Forms command: transfers, then support, each on the
  // current matter (a record inserted when the matter has none).
  void PositionTables();
  // Show step: scrolled to the top, the caption, the retainer and arrears
  // choices "is" and "arrears" when nothing is chosen yet.
  void FormShow();
  // Close step: transfers then support posted when pending, both closed.
  void FormClose();

  // The transfer date box was left: "Date Error" unless it holds a date.
  void TzEdit1Exit();

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  bool StoreAll();
  void ChooseWhenEmpty(const char* field, int index);

  model::MatterSession& session_;
  dataset::TTzDbf* support_;
  controls::TTzDataSource* support_source_ = nullptr;
  TSchedulePanel* transfers_ = nullptr;
  QWidget* date_box_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

void RunSummary(QWidget* parent, model::MatterSession& session);

}  // namespace mw::schedules
