#include "printing/statement_print.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "index/private_index.h"
#include "printing/tableconnection.h"
#include "report/reportengine.h"
#include "report/reportui.h"
#include "schedules/catalogue.h"
#include "schedules/positioning.h"
#include "schedules/tf_assets.h"
#include "schedules/tf_liabilities.h"
#include "schedules/tf_summary.h"

namespace mw::printing {
namespace {

struct PrintViews {
  dataset::TTzDbf family{"T_PFamily"};
  dataset::TTzDbf expenses{"T_PExpenses"};
  dataset::TTzDbf income{"T_PIncome"};
};

PrintViews& Views() {
  static PrintViews views;
  return views;
}

// The schedule tables of the statement and the connections they feed, in
// the order they are opened: assets, liabilities, transfers and support.
struct Connected {
  const char* key;
  const char* connection;
};
constexpr Connected kSchedules[] = {
    {"cash", "DataSetCash"},           {"checking", "DataSetCheck"},     {"savings", "DataSetSavings"},
    {"security", "DataSetSecurity"},   {"othercash", "DataSetOther"},    {"bonds", "DataSetBonds"},
    {"stocks", "DataSetStocks"},       {"broker", "DataSetbroker"},      {"loans", "DataSetloans"},
    {"business", "DataSetBusiness"},   {"lifeins", "DataSetlifeins"},    {"vehicles", "DataSetvehicals"},
    {"realestate", "DataSetrealestate"}, {"vested", "DataSetvested"},    {"contingent", "DataSetContingent"},
    {"household", "DataSethousehold"}, {"jewelry", "DataSetjewelry"},    {"other2", "DataSetother2"},
    {"ap", "DataSetAP"},               {"notes", "DataSetNotesPayable"}, {"installap", "DataSetinstallap"},
    {"mortpay", "DataSetMortPay"},     {"lbroker", "DataSetLbrokers"},   {"taxespay", "DataSetTaxesPay"},
    {"loanslife", "DataSetLoansLife"}, {"otherliab", "DataSetOtherLiab"}, {"axfered", "DataSetAxfered"},
    {"support", "DataSetSupport"},
};

const char* const kIncomeFields[] = {"salary",     "bonus",      "partnershi", "dividends",  "dividendnt",
                                     "realestate", "trust",      "pension",    "awards",     "bequests",
                                     "oincome",    "ltcapgns",   "depreciati", "stock",      "emphousamt",
                                     "emphousss",  "emphousdis", "emphouspa",  "emphousoth"};

const char* const kMarks[] = {"r_sep",    "r_div",    "r_cust1",  "r_cust2",  "r_cust3",  "r_cust4",  "r_occ1",
                              "r_occ2",   "r_occ3",   "r_occ4",   "r_depwm1", "r_depwm2", "r_depwm3", "r_depwm4",
                              "r_pymts1", "r_pymts2", "r_pymts3", "r_dpr1",   "r_dpr2",   "r_dpr3",   "r_dpr4",
                              "r_wm1",    "r_wm2",    "r_wm3",    "r_wm4",    "r_wm5",    "r_wm6",    "r_expmth",
                              "r_expwk"};

std::string Text(dataset::TTzDbf& ds, const char* field) {
  if (!ds.Active() || ds.IsEmpty()) return {};
  return ds.FieldByName(field)->AsString();
}

// Finds the matter's record by key, adding an empty one with only matter.
void FindOrAdd(dataset::TTzDbf& ds, const std::string& matter) {
  if (schedules::FindMatter(ds, matter)) return;
  ds.Insert();
  ds.FieldByName("matter")->SetAsString(schedules::MatterKey(matter));
  ds.Post();
  schedules::FindMatter(ds, matter);
}

}  // namespace

double TotalIncome(dataset::TTzDbf& income) {
  double total = 0;
  if (!income.Active() || income.IsEmpty()) return total;
  for (const char* f : kIncomeFields) total += income.FieldByName(f)->AsFloat();
  return total;
}

QString FormatAmount(double value, QChar decimal_point, QChar thousands_separator) {
  const bool negative = value < 0;
  const long long cents = std::llround(std::fabs(value) * 100.0);
  QString whole = QString::number(cents / 100);
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, thousands_separator);
  QString out = whole + decimal_point + QString("%1").arg(cents % 100, 2, 10, QChar('0'));
  return negative && cents != 0 ? "-" + out : out;
}

void SetMarks(report::ReportEngine& engine, dataset::TTzDbf& general, dataset::TTzDbf& family,
              dataset::TTzDbf* support) {
  for (const char* mark : kMarks) engine.SetParameter(mark, "");
  auto mark_if = [&engine](bool condition, const char* name) {
    if (condition) engine.SetParameter(name, "X");
  };
  const std::string explisted = Text(general, "explisted");
  mark_if(explisted == "weekly", "r_expwk");
  mark_if(explisted == "monthly", "r_expmth");

  const std::string divsep = Text(family, "divsep"), custody = Text(family, "custody"),
                    resid = Text(family, "resid");
  mark_if(divsep == "separated", "r_sep");
  mark_if(divsep == "divorced", "r_div");
  const char* const custodies[] = {"Husband", "Wife", "Joint", "N/A"};
  const char* const residents[] = {"Husband", "Wife", "Both", "N/A"};
  for (int i = 0; i < 4; ++i) {
    mark_if(custody == custodies[i], ("r_cust" + std::to_string(i + 1)).c_str());
    mark_if(resid == residents[i], ("r_occ" + std::to_string(i + 1)).c_str());
  }
  if (support == nullptr) return;
  auto s = [support](const char* f) { return Text(*support, f); };
  mark_if(s("presper") == "week", "r_depwm1");
  mark_if(s("presper") == "month", "r_depwm2");
  mark_if(s("sepper") == "week", "r_depwm3");
  mark_if(s("sepper") == "month", "r_depwm4");
  mark_if(s("paymade") == "voluntarily", "r_pymts1");
  mark_if(s("paymade") == "pursuant to separation", "r_pymts3");
  mark_if(s("paymade") == "pursuant to court order or judgment", "r_pymts2");
  mark_if(s("dpresent") == "Paying", "r_dpr1");
  mark_if(s("dpresent") == "Receiving", "r_dpr2");
  mark_if(s("psep") == "Paid", "r_dpr3");
  mark_if(s("psep") == "Received", "r_dpr4");
  mark_if(s("childper") == "week", "r_wm1");
  mark_if(s("childper") == "month", "r_wm2");
  mark_if(s("selfper") == "week", "r_wm3");
  mark_if(s("selfper") == "month", "r_wm4");
  mark_if(s("dayof") == "week", "r_wm5");
  mark_if(s("dayof") == "month", "r_wm6");
}

void ClosePrintViews() {
  Views().family.Close();
  Views().expenses.Close();
  Views().income.Close();
}

PrintResult PrintStatement(const PrintRequest& request) {
  PrintResult result;
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
  };
  const Clock::time_point start = Clock::now();
  PrintViews& v = Views();
  const std::string& matter = request.matter;
  std::vector<dataset::TTzDbf*> opened;
  std::vector<std::unique_ptr<TableConnection>> connections;
  // The file that orders the expenses for this print alone, in a private
  // directory; it outlives the tables, which are closed before it goes.
  std::unique_ptr<index::PrivateIndexFile> temp_order;
  // Invisible instances of the assets, liabilities and summary screens hold
  // the schedule tables for the time of the print.
  std::unique_ptr<schedules::TF_Assets> assets;
  std::unique_ptr<schedules::TF_Liabilities> liabilities;
  std::unique_ptr<schedules::TF_Summary> summary;
  report::ReportEngine engine;
  try {
    // 3. Family, found by key; an empty record is added when there is none.
    schedules::OpenFor(v.family, schedules::Table("family"), request.data_path);
    FindOrAdd(v.family, matter);
    // 4. Expenses of the matter, ordered by category and item.
    schedules::OpenFor(v.expenses, schedules::Table("expenses"), request.data_path);
    schedules::InstallMatterFilter(v.expenses, [matter] { return matter; });
    const Clock::time_point index_start = Clock::now();
    temp_order = std::make_unique<index::PrivateIndexFile>(request.data_path);
    if (temp_order->Name().empty()) throw std::runtime_error("no directory for the print's temporary index");
    v.expenses.IndexOnOne("etype + expense", temp_order->Name());
    result.timing.temp_index_ms = ms(index_start);
    // 5. Income, and the total income of its record.
    schedules::OpenFor(v.income, schedules::Table("income"), request.data_path);
    FindOrAdd(v.income, matter);
    const double total_income = TotalIncome(v.income);
    // 6-8. The schedules, each under the matter filter; nothing is inserted.
    const schedules::MatterSource current = [matter] { return matter; };
    assets = std::make_unique<schedules::TF_Assets>(nullptr, current);
    liabilities = std::make_unique<schedules::TF_Liabilities>(nullptr, current);
    summary = std::make_unique<schedules::TF_Summary>(nullptr, current);
    std::map<std::string, dataset::TTzDbf*> held;
    auto collect = [&held](const std::vector<dataset::TTzDbf*>& tables, const std::vector<std::string>& keys) {
      for (size_t i = 0; i < tables.size() && i < keys.size(); ++i) held[keys[i]] = tables[i];
    };
    collect(assets->Tables(), assets->TableKeys());
    collect(liabilities->Tables(), liabilities->TableKeys());
    collect(summary->Tables(), summary->TableKeys());
    dataset::TTzDbf* support = nullptr;
    for (const Connected& c : kSchedules) {
      auto it = held.find(c.key);
      if (it == held.end()) continue;
      dataset::TTzDbf* ds = it->second;
      schedules::Configure(*ds, schedules::Table(c.key), request.data_path, true);
      ds->Open();
      schedules::InstallMatterFilter(*ds, current);
      if (std::string(c.key) == "support") support = ds;
      connections.push_back(std::make_unique<TableConnection>(c.connection, ds));
      opened.push_back(ds);
    }
    connections.push_back(std::make_unique<TableConnection>("DataSetConnection1", request.general));
    connections.push_back(std::make_unique<TableConnection>("DataSetConnection2", &v.family));
    connections.push_back(std::make_unique<TableConnection>("DataSetConnection3", &v.expenses));
    connections.push_back(std::make_unique<TableConnection>("DataSetConnection4", &v.income));
    for (auto& c : connections) engine.AddConnection(c.get());

    // 9-14. The report.
    engine.SetProjectFile(QString::fromStdString(request.program_dir) + "Reports/Marrowick.mrp");
    engine.Open();
    const dbf::DateSettings& regional = dbf::CurrentDateSettings();
    engine.SetNumberFormat({QChar(regional.decimal_point), QChar(regional.thousands_separator)});
    SetMarks(engine, *request.general, v.family, support);
    engine.SetParameter("r_totincome",
                        FormatAmount(total_income, QChar(regional.decimal_point), QChar(regional.thousands_separator)));
    if (request.ui != nullptr) engine.SetUi(request.ui);
    engine.SetInteractive(request.interactive);
    if (!request.interactive) {
      engine.Output().destination = report::Destination::File;
      engine.Output().file_name = request.pdf_file;
    }
    const Clock::time_point layout_start = Clock::now();
    result.timing.tables_ms = ms(start) - result.timing.temp_index_ms;
    engine.Execute("Marrowick");
    result.timing.layout_ms = ms(layout_start);
    result.ran = true;
    result.output_ok = engine.LastOutputOk();
    result.pages = engine.LastPageCount();
  } catch (const report::ReportError& e) {
    result.failure = e.Text();
  } catch (const std::exception& e) {
    result.failure = QString::fromLocal8Bit(e.what());
  }
  // 14-15. Everything is closed again, whatever happened.
  engine.Close();
  engine.ClearConnections();
  for (dataset::TTzDbf* ds : opened) ds->Close();
  assets.reset();
  liabilities.reset();
  summary.reset();
  ClosePrintViews();
  return result;
}

}  // namespace mw::printing
