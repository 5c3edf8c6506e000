// A run's line in the results file: one JSON object on one line, its keys in
// a fixed order, an absent text as null.
#pragma once

#include <string>

#include "run_record.h"

namespace run_record {

// The line, with its line end. Texts that are no UTF-8 (a stamp read off a
// drive) are written with replacement characters.
std::string results_line(const RunRecord& run);

}  // namespace run_record
