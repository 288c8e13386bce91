#include "model/catalogue_schedules.h"

#include <cstdlib>

#include "model/catalogue.h"

namespace mw::model {
namespace {

using Fields = std::vector<ScheduleField>;

const Fields kAccount = {{"instituton", "Financial institution"}, {"accountnum", "Account Number"},
                         {"title", "Title holder"},               {"dteopn", "Date opened"},
                         {"source", "Source of funds"},           {"balance", "Balance"}};

Fields Savings() {
  Fields f = kAccount;
  f.insert(f.begin() + 4, {"type", "Type of account"});  // after "Date opened"
  return f;
}

const Fields kDeposit = {{"location", "Location"},      {"title", "Title owner"},
                         {"type", "Type of deposit"},   {"source", "Source of funds"},
                         {"ddate", "Date of deposit"},  {"amt", "Amount"}};

const Fields kSecurity = {{"desc", "Description of security"},
                          {"title", "Title owner"},
                          {"location", "Location"},
                          {"adate", "Date of acquisition"},
                          {"price", "Original price or value"},
                          {"source", "Source of funds to acquire"},
                          {"value", "Current value"}};

const ScheduleField kDesc = {"desc", "Description"};
const ScheduleField kLocation = {"location", "Location"};
const ScheduleField kTitle = {"title", "Title owner"};
const ScheduleField kOrgPrice = {"orgprice", "Original price or value"};
const ScheduleField kSourceAcquire = {"source", "Source of funds to acquire"};
const ScheduleField kUnpaid = {"unpaid", "Amount of lien unpaid"};
const ScheduleField kCurrentValue = {"value", "Current value"};

const Fields kHousehold = {kDesc, kLocation, kTitle, kOrgPrice, kSourceAcquire, kUnpaid, kCurrentValue};
// The other assets take their boxes in an order of their own.
const Fields kOther2 = {kDesc, kLocation, kTitle, kSourceAcquire, kUnpaid, kCurrentValue, kOrgPrice};

std::vector<ScheduleDef> BuildAssets() {
  return {
      {"cash", "Cash", "Cash Accounts", "", "location",
       {{"location", "Location"}, {"source", "Source of funds"}, {"amt", "Amount"}}},
      {"checking", "Checking accounts", "", "", "instituton", kAccount},
      {"savings", "Savings accounts", "", "", "instituton", Savings()},
      {"security", "Security deposits, earnest money, etc.", "", "", "location", kDeposit},
      {"othercash", "Other", "", "", "location", kDeposit},
      {"bonds", "Bonds, notes, mortgages", "Securities", "", "title", kSecurity},
      {"stocks", "Stocks, options and commodity contracts", "", "", "title", kSecurity},
      {"broker", "Broker margin accounts", "", "", "title",
       {{"broker", "Name and address of broker"},
        {"title", "Title owner"},
        {"adate", "Date account opened"},
        {"price", "Original value of account"},
        {"source", "Source of funds "},
        {"value", "Current value"}}},
      {"loans", "Loans to others and accounts receivable", "", "", "source",
       {{"debtor", "Debtor's name and address"},
        {"origamt", "Original amount of loan or debt"},
        {"source", "Source of funds from which loan made or origin of debt"},
        {"pdate", "Date payment's due"},
        {"value", "Current amount due"}}},
      {"business", "Value of interest in any business", "", "", "type",
       {{"business", "Business name and address"},
        {"type", "Type of business (corporate, partnership, sole proprietorship or other"},
        {"capital", "Your capital contribution"},
        {"percentint", "Your percentage of interest"},
        {"adate", "Date of acquisition"},
        {"price", "Original purchase price or value"},
        {"source", "Source of funds to acquire"},
        {"method", "Method of valuation"},
        {"other", "Other relevant information"},
        {"networth", "Current net worth of business"}}},
      {"lifeins", "Cash surrender value of life insurance", "", "", "name",
       {{"insurer", "Insurer's name and address"},
        {"name", "Name of insured"},
        {"policy", "Policy number"},
        {"faceamt", "Face amount of policy"},
        {"owner", "Policy owner"},
        {"adate", "Date of acquistion"},
        {"source", "Source of funding"},
        {"value", "Current cash surrender value"}}},
      {"vehicles", "Vehicles (automobile, boat, plane, truck, camper, etc.", "", "", "title",
       {kDesc,
        kTitle,
        {"adate", "Date of acquistion"},
        {"price", "Original price"},
        kSourceAcquire,
        {"amtunpaid", "Amout of current lien unpaid"},
        {"value", "Current fair market value"}}},
      // The table's locassets has no box here: the schedule never changes it.
      {"realestate",
       "Real estate (including real property, lease holds, life estates, etc. at market value - do not deduct "
       "any mortgage)",
       "", "", "title",
       {kDesc,
        kTitle,
        {"adate", "Date of acquistion"},
        {"price", "Original price"},
        kSourceAcquire,
        {"amtunpaid", "Amout of current mortgage lien unpaid"},
        {"value", "Estimated current market value"}}},
      {"vested",
       "Vested interests in trusts (pension, profit sharing, legacies, deferred compensation and others)", "", "",
       "locassets",
       {kDesc,
        {"locassets", "Location of assets"},
        kTitle,
        {"adate", "Date of acquistion"},
        {"originvst", "Original investment"},
        kSourceAcquire,
        {"amtunpaid", "Amout of current mortgage lien unpaid"},
        {"value", "Estimated current market value"}}},
      {"contingent",
       "Contingent interests (stock options, interests subject to life estates, prospective inheritances, etc.)",
       "", "", "location",
       {kDesc,
        kLocation,
        kTitle,
        {"vdate", "Date of vesting"},
        {"adate", "Date of acquisition"},
        kSourceAcquire,
        {"method", "Method of valuation"},
        kCurrentValue,
        kOrgPrice}},
      {"household", "Household furnishings", "", "", "location", kHousehold},
      {"jewelry",
       "Jewelry, art antiques, precious objects, gold and precious metals (only if valued at more than $500)", "",
       "", "location", kHousehold},
      {"other2",
       "Other (e.g. tax shelter investments, collections, judgements, causes of action, patents, trademarks, "
       "copyrights, any asset not shown)",
       "", "", "location", kOther2},
  };
}

const ScheduleField kDebtor = {"debtor", "Debtor"};
const ScheduleField kAmtDebt = {"amtdebt", "Amount of original debt"};
const ScheduleField kIncurred = {"ddate", "Date of incurring debt"};
const ScheduleField kPurpose = {"purpose", "Purpose"};
const ScheduleField kPayment = {"mpymt", "Monthly or other periodic payment"};
const ScheduleField kCurrentDebt = {"amount", "Amount of current debt"};

Fields Payable(ScheduleField first) { return {first, kDebtor, kAmtDebt, kIncurred, kPurpose, kPayment, kCurrentDebt}; }

std::vector<ScheduleDef> BuildLiabilities() {
  const ScheduleField creditor = {"creditor", "Name and address of creditor"};
  return {
      {"ap", "Accounts payable", "", "", "debtor", Payable(creditor)},
      {"notes", "Notes payable", "", "", "debtor", Payable({"holder", "Name and address of note holder"})},
      {"installap", "Installment accounts payable (security agreements, chattel mortgages)", "", "", "debtor",
       Payable(creditor)},
      {"lbroker", "Broker's margin accounts", "", "", "ddate",
       {{"broker", "Name and address of broker"}, kAmtDebt, kIncurred, kPurpose, kPayment, kCurrentDebt}},
      {"mortpay", "Mortgages payable on real estate", "", "", "ddate",
       {{"motrgagee", "Name and address of mortgagee"},
        {"property", "Address of property mortgaged"},
        {"mortgagor", "Mortgagor(s)"},
        {"odebt", "Amount of original debt"},
        kIncurred,
        {"monthlypay", "Monthly or other periodic payment"},
        {"mdate", "Maturity date"},
        kCurrentDebt}},
      {"taxespay", "Taxes payable", "", "", "desc",
       {{"desc", "Description of tax"}, {"ddate", "Date due"}, {"amount", "Amount of tax"}}},
      {"loanslife", "Loans on life insurance policies", "", "", "ddate",
       {{"insurer", "Name and address of insurer"},
        {"loanamt", "Amount of loan"},
        kIncurred,
        kPurpose,
        {"borrower", "Name of borrower"},
        {"mthpymt", "Monthly or periodic payment"},
        kCurrentDebt}},
      {"otherliab", "Other liabilities", "", "", "debtor",
       {{"desc", "Description"},
        creditor,
        kDebtor,
        {"origamt", "Original amount of debt"},
        {"idate", "Date incurred"},
        kPurpose,
        {"mthpymt", "Monthly or other periodic payment"},
        kCurrentDebt}},
  };
}

ScheduleDef BuildTransfers() {
  return {"axfered",
          "Assets Transferred",
          "",
          "List all assets transferred in any manner during the preceding three years, or length of the marriage, "
          "whichever is shorter [transfers in the routine course of business which resulted in an exchange of "
          "assets of substantially equivalent value need not be specifically disclosed where such assets are "
          "otherwise identified in the statement of net worth.] ",
          "xdate",
          {{"desc", "Description of property"},
           {"xferto", "To whom transferred and relationship to transferee"},
           {"xdate", "Date of transfer"},
           {"value", "Value"}}};
}

}  // namespace

const std::vector<ScheduleDef>& AssetSchedules() {
  static const std::vector<ScheduleDef> schedules = BuildAssets();
  return schedules;
}

const std::vector<ScheduleDef>& LiabilitySchedules() {
  static const std::vector<ScheduleDef> schedules = BuildLiabilities();
  return schedules;
}

const ScheduleDef& TransferSchedule() {
  static const ScheduleDef schedule = BuildTransfers();
  return schedule;
}

const ScheduleDef* ScheduleOf(std::string_view table_key) {
  for (const auto* list : {&AssetSchedules(), &LiabilitySchedules()}) {
    for (const ScheduleDef& s : *list) {
      if (s.table == table_key) return &s;
    }
  }
  return TransferSchedule().table == table_key ? &TransferSchedule() : nullptr;
}

std::vector<std::string> ScheduleTableKeys(const std::vector<ScheduleDef>& schedules) {
  std::vector<std::string> keys;
  for (const ScheduleDef& s : schedules) keys.push_back(s.table);
  return keys;
}

std::string LabelOf(const ScheduleDef& schedule, std::string_view field) {
  for (const ScheduleField& f : schedule.fields) {
    if (f.field == field) return f.label;
  }
  return {};
}

char FieldType(const TableDef& table, std::string_view field, int* width) {
  // DbfFields lines read "name, T, width, decimals".
  for (const std::string& line : table.fields) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos || line.compare(0, comma, field) != 0) continue;
    const size_t type = line.find_first_not_of(' ', comma + 1);
    if (type == std::string::npos) return 0;
    const size_t next = line.find(',', type);
    if (width != nullptr) *width = next == std::string::npos ? 0 : std::atoi(line.c_str() + next + 1);
    return line[type];
  }
  return 0;
}

}  // namespace mw::model
