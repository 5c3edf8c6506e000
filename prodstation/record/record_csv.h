// The record as CSV for the factory's own systems: a header row, then one row
// per run (RFC 4180: comma-separated, CRLF row ends, a field quoted when it
// holds a comma, a quote or a line break, and also a semicolon or a tab, at
// which some spreadsheets split cells).
//
// A text that a spreadsheet would take for a formula (it begins with =, +,
// -, @, a tab or a carriage return) gets a leading apostrophe, so that it is
// shown as the text it is; a text that is a plain number ("-12", "+3.5")
// stays as it is, and so do the numeric columns.
#pragma once

#include <string>
#include <string_view>

#include "run_record.h"

namespace run_record {

// The header row, with its line end.
const std::string& csv_header();

// Appends the run's row, with its line end. Options are joined with spaces,
// the "ERROR: " lines with line breaks, and the factory-bad entries as
// "0L:12:0.15 0H:9:0.11" (bank, chip, blocks, percent); a missing value is
// an empty field.
void append_csv_row(const RunRecord& run, std::string& out);

// One text field as the row holds it.
std::string csv_text(std::string_view text);

}  // namespace run_record
