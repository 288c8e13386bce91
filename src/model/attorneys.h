// The office's attorneys, for the certification under the statement: one
// record per attorney in Attorney.dbf of the data directory. It is a table of
// its own beside the statement's 32, whose layouts other programs and
// workstations read and which therefore stay as they are.
//
// A matter chooses its attorney by the name in its support record (the
// "Attorney" box); a matter that names none, or a name the table does not
// hold, gets the attorney marked as the office's default.
#pragma once

#include <string>

#include "model/catalogue.h"

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

const TableDef& AttorneyTable();

// Sets `ds` up on the attorney table of `data_path` and opens it, shared.
// The entry screen creates the table when missing (create); printing reads
// one only where it exists and returns false otherwise.
bool OpenAttorneys(dataset::TTzDbf& ds, const std::string& data_path, bool create);

// Leaves `ds` on the matter's attorney: the record named `chosen` (blanks at
// the ends do not count), else the office's default. False when neither
// exists; the table is then where it was.
bool FindAttorney(dataset::TTzDbf& ds, const std::string& chosen);

}  // namespace mw::model
