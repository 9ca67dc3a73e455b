#pragma once
// The CSV of a replay: a header row, then one row per closed block. Numbers are written
// in the shortest form that reads back to the very same double, with "." as the decimal
// point whatever the locale; infinities and not-a-number as "inf", "-inf" and "nan".
#include <string>
#include <string_view>

namespace trevolo {

class Replay;

// The header row, line end included.
std::string CsvHeader();

// Appends the row of the block that has just closed in `replay`, line end included.
void AppendCsvRow(std::string& out, std::string_view file, const Replay& replay);

// One double as the CSV writes it.
void AppendCsvNumber(std::string& out, double value);

// A text field, quoted when it holds a comma, a double quote or a line end.
void AppendCsvText(std::string& out, std::string_view text);

}  // namespace trevolo
