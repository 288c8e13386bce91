// Realistic people, places and institutions for generated matters.
#pragma once

#include <string>

#include "rng.h"

namespace mw::workload {

struct Party {
  std::string first;
  std::string last;
  std::string Full() const { return first + " " + last; }
};

struct Couple {
  Party husband;
  Party wife;
};

Couple PickCouple(Rng& rng);
// "Lastname v. Lastname (2019-00042)": the number keeps keys unique.
std::string MatterName(const Couple& c, int year, int number);

std::string Surname(Rng& rng);
std::string County(Rng& rng);
std::string Town(Rng& rng);
// "214 Maple Avenue, Yonkers, NY 10701"
std::string Address(Rng& rng);
std::string Bank(Rng& rng);
std::string Insurer(Rng& rng);
std::string Broker(Rng& rng);
std::string Employer(Rng& rng);
std::string Occupation(Rng& rng);
std::string Vehicle(Rng& rng);
std::string Furnishing(Rng& rng);
std::string FundsSource(Rng& rng);
// MM/DD/YYYY as the schedule screens take dates; year in [from, to].
std::string DateText(Rng& rng, int from, int to);
// Days since 30 December 1899, for the table's date fields.
double DateValue(int year, int month, int day);
// A short paragraph, several lines, as a user types into a memo.
std::string Paragraph(Rng& rng, const std::string& subject);

}  // namespace mw::workload
