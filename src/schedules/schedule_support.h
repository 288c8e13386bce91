// The support record of the summary screen, laid out as the statement reads:
// sentences whose blanks are the record's boxes and choices, in four groups
// (support, counsel fee, accountant and appraiser fees, signatures).
#pragma once

class QBoxLayout;
class QWidget;

namespace mw::controls {
class TTzDataSource;
}

namespace mw::schedules {

// Adds the four groups to layout, every control bound to its field of the
// support record through source and named after the field.
void BuildSupportGroups(controls::TTzDataSource* source, QWidget* parent, QBoxLayout* layout);

}  // namespace mw::schedules
