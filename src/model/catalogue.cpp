#include "model/catalogue.h"

#include <sstream>
#include <stdexcept>

#include "dataset/tzdbf.h"

namespace mw::model {
namespace {

// Fields written compactly as "name Cw", "name Nw.d", "name D", "name L",
// "name M"; expanded into DbfFields lines.  D fields are defined with width
// 10, as the screens' definitions give them (the file stores 8).
std::vector<std::string> Fields(const std::string& compact) {
  std::vector<std::string> lines;
  std::istringstream in(compact);
  std::string name, type;
  while (in >> name >> type) {
    char t = type[0];
    int width = 0, dec = 0;
    if (t == 'C' || t == 'N') {
      std::string w = type.substr(1);
      size_t dot = w.find('.');
      width = std::stoi(w.substr(0, dot));
      if (dot != std::string::npos) dec = std::stoi(w.substr(dot + 1));
    } else if (t == 'D') {
      width = 10;
    } else if (t == 'L') {
      width = 1;
    } else {
      width = 10;  // M
    }
    lines.push_back(name + ", " + t + ", " + std::to_string(width) + ", " + std::to_string(dec));
  }
  return lines;
}

const char kBonds[] =
    "matter C50 desc M title C50 location C50 adate C10 price N12.2 source C50 value N12.2";
const char kHousehold[] =
    "matter C50 desc M location C50 title C50 orgprice N12.2 source C50 unpaid N12.2 value N12.2";
const char kPayable[] =
    "matter C50 creditor M debtor C50 amtdebt N12.2 ddate C10 purpose C50 mpymt N12.2 amount N12.2";

std::vector<TableDef> Build() {
  const std::vector<std::string> my_key = {"MYKEY,F,T,matter", ""};
  struct Row {
    const char* key;
    const char* file;
    const char* print_file;
    const char* component;
    const char* section;
    std::string fields;
  };
  const Row rows[] = {
      {"general", "General.dbf", "", "TzDbf1", "caption and general information",
       "matter C50 court C50 court2 C50 county C50 plainfiff M defendant M bypass M indexnum C15 state C50 "
       "ss C11 adate D xname C50 xpetition C1 xresponde C1 xplaintiff C1 xdefendant C1 dobypass C1 "
       "county2 C50 explisted C7 asofdate D adate_c C10 asofdate_c C10"},
      {"family", "Family.dbf", "", "T_Family", "family data",
       "matter C50 husbage C3 wifeage C3 datemarrie D datediv D deps C2 depnames M divsep C10 custody C8 "
       "childpri1 L childpri2 L paying1 L paying2 L rec1 L rec2 L hsupport N10.2 wsupport N10.2 "
       "husbalim N10.2 wifealim N10.2 priorcust M resid C10 husbaddr M wifaddr M husbocc C30 wifeocc C30 "
       "husbemp M wifeemp M husbedu M wifeedu M husbhealth M wifehealth M childhealt M"},
      {"expenses", "Expenses.dbf", "", "T_Expenses", "expenses",
       "matter C50 etype C25 expense C50 amt N12.2 setype C25"},
      {"income", "Income.dbf", "", "T_Income", "gross income",
       "matter C50 salary N12.2 incomechg C3 employers M fedtax N10.2 nystatetax N10.2 localtax N10.2 "
       "sstax N10.2 medicare N10.2 otherded M otherdamt N10.2 bonus N10.2 partnershi N10.2 divtaxable C3 "
       "dividends N10.2 dividendnt N10.2 realestate N10.2 trust N10.2 pension N10.2 awardstax C3 "
       "awards N10.2 bequests N10.2 oincome N10.2 ltcapgns N10.2 depreciati N10.2 stock N10.2 emphosehld M "
       "emphousamt N10.2 emphousss N10.2 emphousdis N10.2 emphouspa N10.2 emphousoth N10.2 socsecnum C11"},
      {"cash", "A_CashAcc_Cash.dbf", "", "t_cash", "Cash", "matter C50 location C50 source C50 amt N12.2"},
      {"checking", "A_CashAcc_Checking.dbf", "", "t_check", "Checking accounts",
       "matter C50 instituton C50 accountnum C30 title C50 balance N12.2 dteopn C10 source C50"},
      {"savings", "A_CashAcc_Savings.dbf", "", "T_Savings", "Savings accounts",
       "matter C50 instituton C50 accountnum C30 title C50 balance N12.2 dteopn C10 source C50 type C50"},
      {"security", "A_CashAcc_Security.dbf", "", "T_Security", "Security deposits, earnest money, etc.",
       "matter C50 location C50 title C50 source C50 type C50 ddate C10 amt N12.2"},
      {"othercash", "A_CashAcc_other.dbf", "", "T_Other", "Other",
       "matter C50 location C50 title C50 type C50 source C50 ddate C10 amt N12.2"},
      {"bonds", "B_Securities_bonds.dbf", "", "T_bonds", "Bonds, notes, mortgages", kBonds},
      {"stocks", "B_Securities_stocks.dbf", "", "T_Stocks", "Stocks, options and commodity contracts", kBonds},
      {"broker", "B_Securities_broker.dbf", "", "T_broker", "Broker margin accounts",
       "matter C50 broker M title C50 adate C10 price N12.2 source C50 value N12.2"},
      {"loans", "C_Loans.dbf", "", "T_loans", "Loans to others and accounts receivable",
       "matter C50 debtor M origamt N12.2 source C50 value N12.2 pdate C10"},
      {"business", "D_business.dbf", "", "T_business", "Value of interest in any business",
       "matter C50 business M type C50 capital N12.2 percentint N6.2 adate C10 price N12.2 source C50 "
       "method C30 other M networth N12.2"},
      {"lifeins", "E_lifeins.dbf", "", "T_lifeins", "Cash surrender value of life insurance",
       "matter C50 insurer M name C50 policy C30 faceamt N12.2 owner C50 adate C10 source C50 value N12.2"},
      {"vehicles", "F_vehicals.dbf", "F_Vehicals.dbf", "T_Vehicals", "vehicles",
       "matter C50 desc M title C50 adate C10 price N12.2 source C50 amtunpaid N12.2 value N12.2"},
      {"realestate", "F_realestate.dbf", "", "T_realestate", "real estate",
       "matter C50 desc M locassets C50 title C50 adate C10 price N12.2 source C50 amtunpaid N12.2 value N12.2"},
      {"vested", "F_vested.dbf", "", "T_vested", "vested interests in trusts",
       "matter C50 desc M locassets C50 title C50 adate C10 originvst N12.2 source C50 amtunpaid N12.2 "
       "value N12.2"},
      {"contingent", "F_contingent.dbf", "", "T_contingent", "contingent interests",
       "matter C50 desc M location C50 title C50 vdate C10 adate C10 orgprice N12.2 source C50 method C30 "
       "value N12.2"},
      {"household", "F_household.dbf", "", "T_household", "Household furnishings", kHousehold},
      {"jewelry", "F_jewelry.dbf", "", "T_jewelry", "jewelry, art, antiques, precious objects", kHousehold},
      {"other2", "F_other2.dbf", "", "T_other2", "other assets", kHousehold},
      {"ap", "L_AP.dbf", "", "T_AP", "Accounts payable", kPayable},
      {"notes", "L_notes.dbf", "L_Notes.dbf", "T_notespayable", "Notes payable",
       "matter C50 holder M debtor C50 amtdebt N12.2 ddate C10 purpose C50 mpymt N12.2 amount N12.2"},
      {"installap", "L_installap.dbf", "L_Installap.dbf", "T_InstallAP", "instalment accounts payable", kPayable},
      {"lbroker", "L_broker.dbf", "L_Broker.dbf", "T_LBroker", "Broker's margin accounts",
       "matter C50 broker M amtdebt N12.2 ddate C10 purpose C50 mpymt N12.2 amount N12.2"},
      {"mortpay", "L_MortPay.dbf", "", "T_mortpay", "Mortgages payable on real estate",
       "matter C50 motrgagee M property M mortgagor M odebt N12.2 ddate C10 monthlypay N12.2 mdate C10 "
       "amount N12.2"},
      {"taxespay", "L_TaxesPay.dbf", "", "T_taxespay", "Taxes payable",
       "matter C50 desc C50 ddate C10 amount N12.2"},
      {"loanslife", "L_LoansLife.dbf", "", "T_loanslife", "Loans on life insurance policies",
       "matter C50 insurer M loanamt N12.2 ddate C10 purpose C50 borrower C50 mthpymt N12.2 amount N12.2"},
      {"otherliab", "L_OtherLiab.dbf", "", "T_OtherLiab", "Other liabilities",
       "matter C50 desc M creditor M debtor C50 origamt N12.2 idate C10 purpose C50 mthpymt N12.2 amount N12.2"},
      {"axfered", "Axfered.dbf", "", "T_Axfered", "Assets Transferred",
       "matter C50 desc M xferto M xdate C10 value N12.2"},
      {"support", "Support.dbf", "", "T_Support",
       "support, counsel fee, account and appraisal fee requirements and signatures",
       "matter C50 dpresent C10 psep C10 damt1 N12.2 damt2 N12.2 presper C5 sepper C5 expfor C50 paymade C40 "
       "childamt N12.2 childper C5 childtot N12.2 selfamt N12.2 selfper C5 dayof C5 pymttext C30 reqcfee N12.2 "
       "pdcfee N12.2 feememo M acctfee N12.2 acctbasis C70 appfee N12.2 appbasis C70 accservice C70 "
       "appservice C70 otherdata M isretainer C6 arrears C10 outstandg N12.2 attorney C45 sworndte C10 "
       "swornbme C45"},
  };
  std::vector<TableDef> out;
  for (const Row& r : rows) {
    TableDef t;
    t.key = r.key;
    t.file = r.file;
    t.print_file = *r.print_file ? r.print_file : r.file;
    t.component = r.component;
    t.section = r.section;
    t.fields = Fields(r.fields);
    out.push_back(std::move(t));
  }
  auto set = [&out](const char* key, std::vector<std::string> tags, bool hide, bool one) {
    for (TableDef& t : out) {
      if (t.key == key) {
        t.tags = std::move(tags);
        t.hide_deleted = hide;
        t.one_per_matter = one;
      }
    }
  };
  set("general", my_key, true, true);
  set("family", my_key, false, true);
  set("income", {"BYMATTER,F,T,matter", ""}, false, true);
  set("expenses", {"RAW,F,F,recno()", ""}, true, false);
  return out;
}

// "MYKEY,F,T,matter" -> "MYKEY,F,T,MATTER": the expression part in upper case.
std::string UpperExpression(const std::string& line) {
  size_t comma = 0;
  for (int i = 0; i < 3 && comma != std::string::npos; ++i) comma = line.find(',', comma + (i ? 1 : 0));
  if (comma == std::string::npos) return line;
  std::string out = line;
  for (size_t i = comma + 1; i < out.size(); ++i) {
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

}  // namespace

const std::vector<TableDef>& Catalogue() {
  static const std::vector<TableDef> tables = Build();
  return tables;
}

const TableDef& Table(std::string_view key) {
  for (const TableDef& t : Catalogue()) {
    if (t.key == key) return t;
  }
  throw std::out_of_range("no table " + std::string(key));
}

void Configure(dataset::TTzDbf& ds, const TableDef& table, const std::string& data_path, bool printing) {
  if (ds.Name.empty()) ds.Name = table.component;
  ds.DbfFields = table.fields;
  ds.IndexList.clear();
  for (size_t i = 0; i < table.tags.size(); ++i) {
    ds.IndexList.push_back(printing && i % 2 == 0 ? UpperExpression(table.tags[i]) : table.tags[i]);
  }
  ds.TableLanguage = dataset::TTableLanguage::tlOem;
  ds.ReadOnly = false;
  ds.SetExclusive(false);
  ds.CreateIfNotFound = true;
  ds.SetHideDeletedRecs(table.hide_deleted);
  ds.SetDbfFileName(data_path + (printing ? table.print_file : table.file));
}

std::string MatterKey(const std::string& name) { return name.substr(0, 50); }

bool MatterFilter(const dataset::TTzDbf& ds, const std::string& current_matter) {
  return ds.FieldByName("matter")->TextEquals(current_matter);
}

bool FindMatter(dataset::TTzDbf& ds, const std::string& current_matter) {
  return ds.Locate("matter", MatterKey(current_matter), dataset::TLocateOptions{false, false});
}

}  // namespace mw::model
