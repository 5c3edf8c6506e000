/*
 * Hands each run to every collector in turn; damaged_lines is set by the reader instead.
 */
#include "report_data.h"

namespace station_report {

void ReportData::take(const run_record::RunRecord& run) {
    tally.add(run.result);
    ports.take(run);
    timeline.take(run);
    run_times.take(run);
    failures.take(run);
    factory_bad.take(run);
}

}  // namespace station_report
