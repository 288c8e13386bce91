#include "model/expense_list.h"

namespace mw::model {
namespace {

struct CategoryItems {
  const char* category;
  std::vector<const char*> items;
};

// Within a category the items are written in this order.
const std::vector<CategoryItems>& Defaults() {
  static const std::vector<CategoryItems> defaults = {
      {"(a) Housing",
       {"Rent", "Mortgage and amortization", "Real estate taxes", "Condominium charges",
        "Cooperative apartment maintenance"}},
      {"(b) Utilities", {"Fuel oil", "Gas", "Electricity", "Telephone", "Water"}},
      {"(c) Food",
       {"Groceries", "School lunches", "Lunches at work", "Dining out", "Liquor/alcohol", "Home entertainment",
        "Other"}},
      {"(d) Clothing", {"Husband", "Wife", "Children", "Other"}},
      {"(e) Laundry", {"Laundry at home", "Dry cleaning", "Other"}},
      {"(f) Insurance",
       {"Life", "Homeowner's/tenant's", "Fire, theft and liability", "Automotive", "Umbrella policy",
        "Medical plan", "Dental plan", "Optical plan", "Disability", "Worker's compensation", "Other"}},
      {"(g) Unreimbursed medical",
       {"Medical", "Dental", "Optical", "Pharmaceutical", "Surgical, nursing, hospital", "Other"}},
      {"(h) Household maintenance",
       {"Repairs", "Furniture, furnishings, housewares", "Cleaning supplies", "Appliances, including maintenance",
        "Painting", "Sanitation/carting", "Gardening/landscaping", "Snow removal", "Extermination", "Other"}},
      {"(i) Household help", {"Baby sitter", "Domestic (housekeeper, maid, etc.)", "Other"}},
      {"(j) Automotive",
       {"Payments", "Gas and oil", "Repairs", "Car wash", "Registration and license", "Parking and tolls",
        "Other"}},
      {"(k) Educational",
       {"Nursery and pre-school", "Primary and secondary", "College", "Post-graduate", "Religious instruction",
        "School transportation", "School supplies/books", "Tutoring", "School events/activities", "Other"}},
      {"(l) Recreational",
       {"Summer camp", "Vacations", "Movies", "Theatre, ballet, etc.", "Video rentals", "Tapes, cd's, etc.",
        "Cable television", "Team sports", "Country club/pool", "Health club", "Sporting goods", "Hobbies",
        "Music/dance lessons", "Sports lessons", "Birthday parties", "Other"}},
      {"(m) Income taxes", {"Federal", "State", "City", "Social security and medicare"}},
      {"(n) Miscellaneous",
       {"Beauty parlor/barber", "Beauty aids/cosmetics, drug items", "Cigarettes/tobacco",
        "Books, magazines, newspapers", "Children's allowances", "Gifts", "Charitable contributions",
        "Religious organization dues", "Union and organization dues", "Commutation and transportation",
        "Veterinarian/pet expenses", "Child support payment(prior marriage)", "Alimony and maintenance payments",
        "Loan payments", "Unreimbursed business expenses"}},
      {"(o) Other", {}},
  };
  return defaults;
}

}  // namespace

const std::vector<std::string>& ExpenseCategories() {
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> out;
    for (const CategoryItems& c : Defaults()) out.emplace_back(c.category);
    return out;
  }();
  return labels;
}

const std::vector<DefaultExpense>& DefaultExpenseList() {
  static const std::vector<DefaultExpense> list = [] {
    std::vector<DefaultExpense> out;
    for (const CategoryItems& c : Defaults()) {
      for (const char* item : c.items) out.push_back({c.category, item});
    }
    return out;
  }();
  return list;
}

std::string ShortExpenseType(const std::string& category) {
  return category.size() > 3 ? category.substr(3, 25) : std::string();
}

}  // namespace mw::model
