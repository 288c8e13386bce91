// The statement's expense categories and the default items a matter's
// expense list starts with.
#pragma once

#include <string>
#include <vector>

namespace mw::model {

struct DefaultExpense {
  std::string category;  // the category label, as stored in etype
  std::string item;      // the description, as stored in expense
};

// The fifteen category labels, "(a) Housing" to "(o) Other", in list order.
const std::vector<std::string>& ExpenseCategories();

// The 106 default items in the order they are written.
const std::vector<DefaultExpense>& DefaultExpenseList();

// setype of a record in the category: the label from its fourth character
// on, at most 25 characters ("(a) Housing" -> " Housing").
std::string ShortExpenseType(const std::string& category);

}  // namespace mw::model
