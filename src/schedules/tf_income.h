// The gross income screen: salary and payroll deductions, the other sources
// of income, tax preference items and the household's other income, on the
// one income record of the current matter.
#pragma once

#include <vector>

#include "dataset/tzdbf.h"
#include "schedules/screen_form.h"

class QScrollArea;

namespace mw::controls {
class TTzEdit;
class TTzRadioGroup;
}  // namespace mw::controls

namespace mw::schedules {

// Asked when Calc is pressed again on a salary it already reduced.
extern const char* const kCalcAgainQuestion;

class TF_Income : public TOneTableScreen {
 public:
  explicit TF_Income(model::MatterSession& session, QWidget* parent = nullptr);

  dataset::TTzDbf& T_Income() const { return Dataset(); }

  // Opens the income table and finds the matter's record by its key; a
  // matter without one gets a new record.
  void Position() override;
  // An unanswered income-changed choice becomes "No", an unanswered
  // awards-taxable choice "N/A", each as if the user had clicked it.
  void FormShow() override;
  // Calc: salary less federal, state, local and social security tax.  On
  // a salary it already reduced (none of those boxes changed since) it asks
  // before subtracting the deductions again, and does not by default.
  void SpeedButton1Click();
  // The salary panel gets half the width less 10, the other income half.
  void FormResize();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildUi();
  QWidget* BuildWages(TFieldMaker& make);
  QWidget* BuildOtherIncome(TFieldMaker& make);
  controls::TTzEdit* Box(const char* field) const;

  QScrollArea* left_ = nullptr;
  QScrollArea* right_ = nullptr;
  controls::TTzRadioGroup* incomechg_ = nullptr;
  controls::TTzRadioGroup* awardstax_ = nullptr;
  std::vector<double> calc_left_;  // the figures of Calc's boxes as its last run left them
};

// The Gross Income command's screen: create, position, show, close.
void RunIncome(QWidget* parent, model::MatterSession& session);

}  // namespace mw::schedules
