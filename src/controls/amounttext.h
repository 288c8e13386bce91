// Amounts on the screens: a number field with decimals reads like an amount
// (1,200.50, 0.00) wherever it is not being edited, is edited as plain
// digits (1200.50), and takes no keystroke that would make a value wider
// than the field holds.  The stored number is the same either way.
#pragma once

#include <QString>

namespace mw::dataset {
class TTzField;
}

namespace mw::controls {

// N and F fields with decimals.
bool IsAmountField(const dataset::TTzField& field);
// With thousands separators and the given decimals, regional marks: 1,200.50.
QString AmountDisplayText(double value, int decimals);
// Plain, for editing: 1200.50.
QString AmountEditText(double value, int decimals);
// The plain form of a shown amount: its thousands separators left out.
QString PlainAmountText(const QString& shown);
// Why text typed so far for a number field cannot become a value the field
// holds (the engine's words, naming the largest value); empty when it still
// can, or when it is no number at all (the conversion on leaving tells).
QString NumberEntryRefusal(const dataset::TTzField& field, const QString& text);

}  // namespace mw::controls
