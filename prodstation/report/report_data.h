// What the report shows of a results file, gathered run by run as the file
// is read: no run is kept, so a file of any length takes the same memory.
#pragma once

#include <cstdint>

#include "factory_bad_map.h"
#include "failures.h"
#include "run_record.h"
#include "run_time_histogram.h"
#include "run_timeline.h"
#include "yield.h"

namespace station_report {

struct ReportData {
    Tally tally;
    PortTallies ports;
    RunTimeline timeline;
    RunTimes run_times;
    FailureCounts failures;
    FactoryBadMap factory_bad;
    uint64_t damaged_lines = 0;  // skipped: malformed, cut off mid-write, or with values no run has

    void take(const run_record::RunRecord& run);
};

}  // namespace station_report
