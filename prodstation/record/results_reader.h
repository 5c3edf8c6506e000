// Reading a whole results file, one run at a time, in memory that does not
// grow with the file: neither with its number of runs nor with the length of
// a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "run_record.h"

namespace run_record {

// A results line is a few kilobytes; a longer one is no record of the
// station's and is passed over without being held.
inline constexpr size_t MOST_LINE_BYTES = 1 << 20;

struct ReadCounts {
    uint64_t runs = 0;
    uint64_t damaged_lines = 0;  // lines that held no record or lost one: malformed, cut off, too long
};

// Calls take_run with every run of the file in file order; the record it
// gets lives until the next call. Blank lines are passed over. A record cut
// off by a power loss has no line end, so the next run's record is appended
// to the same line: the line counts as damaged, the record behind the
// cut-off part is kept. Time is linear in the size of the file.
ReadCounts read_results(std::istream& file, const std::function<void(const RunRecord&)>& take_run);

// The lines are parsed on several threads. make_row, called there for each
// run as it is parsed, appends the text the caller wants of the run (a CSV
// row, say) to its second argument; it must touch nothing shared. take_run
// gets each run with its row, in file order, on the calling thread.
using RowMaker = std::function<void(const RunRecord&, std::string&)>;
using RowTaker = std::function<void(const RunRecord&, std::string_view row)>;
ReadCounts read_results(std::istream& file, const RowMaker& make_row, const RowTaker& take_run);

}  // namespace run_record
