// The distribution of run times, split by outcome: a slow port or a stage
// that hangs shows as a second hump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "run_record.h"
#include "yield.h"

namespace station_report {

struct HistogramBin {
    double from;  // seconds, from <= t < to
    double to;
    Tally tally;
};

// The run times in as many steps of a tenth of a second (or of ten times
// that, and so on) as stay few: the steps grow when there would be too many,
// and the bins drawn from them are whole numbers of steps, so every run falls
// in the bin its own time falls in.
class RunTimes {
  public:
    void take(const run_record::RunRecord& run);

    // Bins of one round width, at most most_bins of them, from the shortest
    // run to the longest.
    std::vector<HistogramBin> bins(size_t most_bins) const;

  private:
    std::map<int64_t, Tally> steps_;  // by the time's whole number of steps
    int64_t step_tenths_ = 1;
    int64_t shortest_ = INT64_MAX;  // tenths
    int64_t longest_ = 0;
};

}  // namespace station_report
