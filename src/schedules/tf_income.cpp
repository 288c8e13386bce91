#include "schedules/tf_income.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "controls/amounttext.h"
#include "controls/apperror.h"
#include "controls/datasource.h"
#include "controls/interaction.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "dataset/tzfield.h"
#include "dbf/datetext.h"
#include "model/matter_ops.h"
#include "model/matter_session.h"

namespace mw::schedules {
namespace {

constexpr int kAmountChars = 12;
// The boxes Calc reads: the salary and the taxes it subtracts.
const char* const kCalcFields[] = {"salary", "fedtax", "nystatetax", "localtax", "sstax"};
const QStringList kNoYes = {"No", "Yes"};

// The text of a box as a number, written with the regional decimal point
// (and, when shown as an amount, its thousands separators); an empty box is
// no amount, as the field stores it.  Anything else is the conversion error
// the user sees.
double BoxValue(const QString& shown) {
  const QString text = controls::PlainAmountText(shown.trimmed());
  if (text.isEmpty()) return 0;
  std::string t = text.toStdString();
  const char point = dbf::CurrentDateSettings().decimal_point;
  for (char& c : t) {
    if (c == point) c = '.';
  }
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
    throw dataset::EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
  }
  return value;
}

QScrollArea* Panel(QWidget* page, const char* name, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on the panel or on Calc leaves the focus in the box being typed in.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(page);
  return scroll;
}

}  // namespace

const char* const kCalcAgainQuestion =
    "The deductions have already been subtracted from this salary. Subtract them again?";

TF_Income::TF_Income(model::MatterSession& session, QWidget* parent)
    : TOneTableScreen("TF_Income", "Gross Income", "income", session, parent) {
  BuildUi();
}


void TF_Income::BuildUi() {
  TFieldMaker make(DataSource1(), this);
  auto* heading = make.Heading("State source of income and annual amount.");
  left_ = Panel(BuildWages(make), "Panel1", this);
  right_ = Panel(BuildOtherIncome(make), "Panel2", this);

  QDialogButtonBox* buttons = CloseButton();

  auto* panels = new QHBoxLayout;
  panels->setSpacing(0);
  panels->addWidget(left_);
  panels->addWidget(right_);
  auto* layout = new QVBoxLayout(this);
  // The panels' widths follow the window (FormResize), not the other way round.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(5, 9, 5, 9);
  layout->addWidget(heading);
  layout->addLayout(panels, 1);
  layout->addWidget(buttons);
  resize(1000, 680);
  FormResize();
}

QWidget* TF_Income::BuildWages(TFieldMaker& make) {
  auto* page = new QWidget;
  make.SetPage(page);
  TFormLines form(page);
  incomechg_ = make.Choice("incomechg", kNoYes, 2);
  form.Add(make.Label("Salary or wages:  (State whether income has changed during the year preceding date of this "
                      "affidavit."),
           {incomechg_});
  form.AddWide(make.Label("If so, set forth name and address of all employers during preceding year and average "
                          "weekly wage paid by each. Indicate overtime earnings separtely. Attach previous year's "
                          "W-2 or income tax return.)",
                          true));
  form.AddWide(make.Memo("employers", 4));
  QLabel* salary_label = make.Label("Salary or wages:");
  controls::TTzEdit* salary = make.Edit("salary", kAmountChars);
  auto* calc = new QToolButton(page);
  calc->setObjectName("SpeedButton1");
  calc->setText("C&alc");  // Alt+A; Alt+C is Close
  calc->setToolTip("Calc Wages (Alt+A)");
  calc->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus in the salary box
  connect(calc, &QToolButton::clicked, this, &TF_Income::SpeedButton1Click);
  form.Add(salary_label, {salary, calc});
  form.AddWide(make.Heading("Weekly deductions:"));
  const std::pair<const char*, const char*> deductions[] = {{"Federal Tax", "fedtax"},
                                                            {"New York State tax", "nystatetax"},
                                                            {"Local tax", "localtax"},
                                                            {"Social Security", "sstax"},
                                                            {"Medicare", "medicare"}};
  for (const auto& [label, field] : deductions) form.Add(make.Label(label), {make.Edit(field, kAmountChars)});
  form.AddWide(make.Label("Other payroll deductions (specify)"));
  form.AddWide(make.Memo("otherded"));
  form.Add(make.Label("Total Other Payroll Ded."), {make.Edit("otherdamt", kAmountChars)});
  QLabel* ssn_label = make.Label("Social Security Number:");
  controls::TTzEdit* ssn = make.Edit("socsecnum", 13);
  ssn->SetEditMask("000-00-0000;1;_");
  form.Add(ssn_label, {ssn});
  form.End();
  return page;
}

QWidget* TF_Income::BuildOtherIncome(TFieldMaker& make) {
  auto* page = new QWidget;
  make.SetPage(page);
  TFormLines form(page);
  auto amount = [&](const char* label, const char* field) {
    QLabel* l = make.Label(label);
    form.Add(l, {make.Edit(field, kAmountChars)});
  };
  amount("Bonus, commissions, fringe benefits (use of auto, memberships, etc.)", "bonus");
  amount("Partnership, royalties, sale of assets (income and installements payment)", "partnershi");
  amount("Dividends and interest - taxable", "dividends");
  amount("Dividends and interest - non-taxable", "dividendnt");
  amount("Real estate (income only)", "realestate");
  amount("Trust, profit sharing and annuities (principal distribution and income)", "trust");
  amount("Pension (income only)", "pension");
  QLabel* awards_label = make.Label("Awards, prizes, grants (state whether taxable)");
  controls::TTzEdit* awards = make.Edit("awards", kAmountChars);
  awardstax_ = make.Choice("awardstax", {"No", "Yes", "N/A"}, 3, {"", "", " "});
  awardstax_->setToolTip("Awards, prizes, grants (state whether taxable)");
  form.Add(awards_label, {awards});
  form.Add(make.Label(""), {awardstax_});  // beside the amount, under it
  amount("Bequests, legacies and gifts", "bequests");
  amount("Income from all other sources (including alimony, maintenance or child support from prior marriage)",
         "oincome");
  form.AddWide(make.Heading("Tax preference items:"));
  amount("Long term capital gain deduction", "ltcapgns");
  amount("Depreciation, amortization or depletion", "depreciati");
  amount("Stock options -- excess of fair market value over amount paid", "stock");
  form.AddWide(make.Label("If any child or other member of your household is employed, set forth name and that "
                          "person's annual income",
                          true));
  controls::TTzMemo* household = make.Memo("emphosehld");
  form.Add(household, {make.Edit("emphousamt", kAmountChars)});
  amount("Social Security", "emphousss");
  amount("Disability benefits", "emphousdis");
  amount("Public assistance", "emphouspa");
  amount("Other", "emphousoth");
  form.End();
  return page;
}

controls::TTzEdit* TF_Income::Box(const char* field) const { return findChild<controls::TTzEdit*>(field); }

void TF_Income::Position() { Session().PositionKeyed("income", false); }

void TF_Income::FormShow() {
  if (incomechg_->ItemIndex() < 0) incomechg_->ChooseItem(0);
  if (awardstax_->ItemIndex() < 0) awardstax_->ChooseItem(2);
}

void TF_Income::SpeedButton1Click() {
  controls::Guarded([this] {
    controls::TTzEdit* salary = Box("salary");
    std::vector<double> figures;  // salary, then the taxes Calc subtracts
    for (const char* field : kCalcFields) figures.push_back(BoxValue(Box(field)->Text()));
    // The same figures as Calc left them: the salary is already net.
    if (figures == calc_left_ && controls::UI().Ask(kCalcAgainQuestion, {"&Yes", "&No"}, 1) != 0) return;
    const double net = model::NetWages(figures[0], figures[1], figures[2], figures[3], figures[4]);
    if (!salary->DataLink().Edit()) return;
    const QString shown = controls::AmountEditText(net, 2);  // "#0.00"
    salary->SetText(shown);
    salary->DataLink().Modified();
    figures[0] = BoxValue(shown);
    calc_left_ = figures;
  });
}

void TF_Income::FormResize() {
  left_->setFixedWidth(static_cast<int>(std::lround(width() / 2.0)) - 10);
  right_->setFixedWidth(static_cast<int>(std::lround(width() / 2.0)));
}

void TF_Income::resizeEvent(QResizeEvent* event) {
  TScheduleScreen::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) FormResize();
}

void RunIncome(QWidget* parent, model::MatterSession& session) { RunScreen<TF_Income>(parent, session); }

}  // namespace mw::schedules
