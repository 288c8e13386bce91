// Checks of dates typed into a screen, without widgets, so that the matter
// layer's tests reach them.
#pragma once

#include <string_view>

namespace mw::model {

// True when text (engine text) is a date in the short date format of the
// regional settings; day and month may be written with one digit
// ("1/5/2003"), blanks around it do not count.
bool IsDateText(std::string_view text);

}  // namespace mw::model
