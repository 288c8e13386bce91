#include "people.h"

#include <cstdio>
#include <vector>

namespace mw::workload {
namespace {

using List = std::vector<std::string>;

const List kSurnames = {
    "Abernathy", "Alvarez",   "Anderson", "Bailey",    "Baker",     "Barnes",    "Bennett",   "Brennan",
    "Brooks",    "Caldwell",  "Callahan", "Campbell",  "Capello",   "Carter",    "Castillo",  "Chen",
    "Cohen",     "Coleman",   "Collins",  "Conroy",    "Costello",  "Cruz",      "D'Amico",   "Delaney",
    "DeLuca",    "Diaz",      "Donovan",  "Dougherty", "Edwards",   "Esposito",  "Feldman",   "Ferraro",
    "Fitzgerald","Flores",    "Friedman", "Gallagher", "Garcia",    "Goldberg",  "Gonzalez",  "Greenberg",
    "Hansen",    "Harrington","Hoffman",  "Horowitz",  "Hughes",    "Jackson",   "Jenkins",   "Johnson",
    "Kaplan",    "Kelly",     "Kennedy",  "Kim",       "Klein",     "Kowalski",  "Levine",    "Lombardi",
    "Lopez",     "Lynch",     "MacKenzie","Marino",    "Martinez",  "McCarthy",  "McGrath",   "Mendez",
    "Moretti",   "Morgan",    "Murphy",   "Nguyen",    "Novak",     "O'Brien",   "O'Connor",  "Okafor",
    "Olsen",     "Ortiz",     "Patel",    "Perez",     "Petrov",    "Quinn",     "Ramirez",   "Reilly",
    "Rivera",    "Romano",    "Rosen",    "Russo",     "Ryan",      "Santiago",  "Schwartz",  "Shapiro",
    "Singh",     "Sullivan",  "Taylor",   "Thompson",  "Torres",    "Vasquez",   "Walsh",     "Washington",
    "Weiss",     "Williams",  "Wong",     "Zimmerman"};
const List kHusbands = {"Anthony", "Brian",  "Charles", "Christopher", "Daniel",  "David",   "Edward", "Francis",
                        "Gregory", "James",  "Jason",   "John",        "Joseph",  "Kevin",   "Lawrence", "Mark",
                        "Matthew", "Michael", "Nicholas", "Patrick",   "Paul",    "Peter",   "Richard", "Robert",
                        "Samuel",  "Stephen", "Thomas",  "Timothy",    "Victor",  "William"};
const List kWives = {"Alicia",   "Amanda",   "Angela", "Barbara",  "Catherine", "Christine", "Deborah", "Diane",
                     "Elizabeth", "Ellen",   "Gina",   "Heather",  "Jennifer",  "Jessica",   "Karen",   "Laura",
                     "Linda",    "Lisa",     "Margaret", "Maria",  "Michelle",  "Nancy",     "Patricia", "Rachel",
                     "Rebecca",  "Rosemary", "Sandra", "Sarah",    "Susan",     "Theresa"};
const List kCounties = {"New York", "Kings",    "Queens",   "Bronx",    "Richmond", "Nassau",   "Suffolk",
                        "Westchester", "Rockland", "Orange", "Dutchess", "Putnam",  "Albany",   "Erie",
                        "Monroe",   "Onondaga"};
const List kTowns = {"Brooklyn",  "Yonkers",   "New Rochelle", "White Plains", "Scarsdale", "Garden City",
                     "Hempstead", "Huntington", "Babylon",     "Mineola",      "Nyack",     "Poughkeepsie",
                     "Albany",    "Buffalo",   "Rochester",    "Syracuse",     "Astoria",   "Flushing",
                     "Staten Island", "Riverdale"};
const List kStreets = {"Maple Avenue", "Oak Street",    "Broadway",     "Main Street",  "Park Place",
                       "Elm Road",     "Central Avenue", "Willow Lane", "Jericho Turnpike", "Ocean Parkway",
                       "Hillside Avenue", "Grand Concourse", "Northern Boulevard", "Post Road", "Lake Drive"};
const List kBanks = {"Chase Bank",       "Citibank",          "HSBC Bank USA",   "TD Bank",
                     "Capital One",      "M&T Bank",          "Apple Bank for Savings", "Dime Community Bank",
                     "Flushing Bank",    "Emigrant Savings Bank", "Ridgewood Savings Bank", "Key Bank",
                     "Bank of America",  "Wells Fargo",       "Signature Bank",  "Valley National Bank"};
const List kInsurers = {"Metropolitan Life Insurance Co.", "New York Life Insurance Co.", "Prudential",
                        "Guardian Life",  "MassMutual",    "Northwestern Mutual", "John Hancock",
                        "Penn Mutual"};
const List kBrokers = {"Merrill Lynch", "Morgan Stanley", "Charles Schwab", "Fidelity Investments",
                       "E*Trade",       "Edward Jones",   "Vanguard Brokerage", "TD Ameritrade"};
const List kEmployers = {"City of New York",  "NYC Department of Education", "Northwell Health",
                         "Mount Sinai Hospital", "Verizon", "Con Edison", "JPMorgan Chase", "IBM",
                         "Pfizer",            "MTA New York City Transit",  "State University of New York",
                         "Self-employed",     "Goldman Sachs",  "NY Presbyterian Hospital", "Port Authority"};
const List kOccupations = {"Teacher", "Nurse", "Accountant", "Attorney", "Engineer", "Police Officer",
                           "Firefighter", "Physician", "Sales Manager", "Electrician", "Pharmacist",
                           "Architect", "Office Manager", "Software Developer", "Homemaker", "Contractor"};
const List kVehicles = {"2019 Honda Accord",   "2021 Toyota RAV4",  "2017 Ford F-150", "2020 Subaru Outback",
                        "2018 BMW X5",         "2022 Jeep Grand Cherokee", "2016 Nissan Altima",
                        "2015 Chevrolet Tahoe", "2023 Tesla Model 3", "2012 Bayliner 175 boat"};
const List kFurnishings = {"Living room furniture", "Dining room set",  "Oriental rug",  "Piano",
                           "Bedroom furniture",     "Engagement ring",  "Wristwatch",   "Oil painting",
                           "Antique silver service", "Coin collection", "Home office equipment",
                           "Kitchen appliances"};
const List kSources = {"Marital funds",  "Joint savings",  "Husband's earnings", "Wife's earnings",
                       "Inheritance",    "Gift from parents", "Separate property prior to marriage",
                       "Bonus",          "Sale of prior residence"};
const List kPhrases = {"acquired during the marriage",       "held in joint names since",
                       "appraisal requested by counsel",     "statements for the last three years to follow",
                       "value as of the date of commencement", "subject to claim of separate property",
                       "documents produced on demand",       "husband disputes the valuation",
                       "wife claims contribution of separate funds", "balance confirmed by statement of"};

std::string Number(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

}  // namespace

Couple PickCouple(Rng& rng) {
  Couple c;
  c.husband = {rng.Pick(kHusbands), rng.Pick(kSurnames)};
  c.wife = {rng.Pick(kWives), rng.Chance(0.7) ? c.husband.last : rng.Pick(kSurnames)};
  return c;
}

std::string MatterName(const Couple& c, int year, int number) {
  return c.wife.last + " v. " + c.husband.last + " (" + std::to_string(year) + "-" + Number(number, 5) + ")";
}

std::string Surname(Rng& rng) { return rng.Pick(kSurnames); }
std::string County(Rng& rng) { return rng.Pick(kCounties); }
std::string Town(Rng& rng) { return rng.Pick(kTowns); }
std::string Address(Rng& rng) {
  return std::to_string(rng.Range(1, 2400)) + " " + rng.Pick(kStreets) + ", " + rng.Pick(kTowns) + ", NY " +
         std::to_string(rng.Range(10001, 14925));
}
std::string Bank(Rng& rng) { return rng.Pick(kBanks); }
std::string Insurer(Rng& rng) { return rng.Pick(kInsurers); }
std::string Broker(Rng& rng) { return rng.Pick(kBrokers); }
std::string Employer(Rng& rng) { return rng.Pick(kEmployers); }
std::string Occupation(Rng& rng) { return rng.Pick(kOccupations); }
std::string Vehicle(Rng& rng) { return rng.Pick(kVehicles); }
std::string Furnishing(Rng& rng) { return rng.Pick(kFurnishings); }
std::string FundsSource(Rng& rng) { return rng.Pick(kSources); }

std::string DateText(Rng& rng, int from, int to) {
  return Number(rng.Range(1, 12), 2) + "/" + Number(rng.Range(1, 28), 2) + "/" + std::to_string(rng.Range(from, to));
}

double DateValue(int year, int month, int day) {
  // Days from the civil date (proleptic Gregorian), shifted to 1899-12-30.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days_since_1970 = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days_since_1970 + 25569);
}

std::string Paragraph(Rng& rng, const std::string& subject) {
  std::string text = subject;
  const int lines = rng.Range(1, 4);
  for (int i = 0; i < lines; ++i) {
    text += "\r\n" + rng.Pick(kPhrases);
    if (rng.Chance(0.4)) text += " " + std::to_string(rng.Range(1995, 2025));
    text += ".";
  }
  return text;
}

}  // namespace mw::workload
