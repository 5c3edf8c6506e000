/*
 * Tells how an ended run came out: exit code 0 is produced, or timing_test_done when an option
 * starts with T. Any other code fails only if the tool printed an "ERROR: " line or left a fail
 * record and the operator did not interrupt; otherwise the run was cut short.
 */
#include "drive_run.h"

#include <algorithm>

namespace station {

namespace {

// The tool takes any option that begins with T for the timing test.
bool asks_timing_test(const DriveRun& run) {
    return std::any_of(run.options.begin(), run.options.end(),
                       [](const std::string& option) { return option.starts_with('T'); });
}

}  // namespace

Outcome run_result(const DriveRun& run) {
    if (run.exit_code == 0) {
        return asks_timing_test(run) ? Outcome::timing_test_done : Outcome::produced;
    }
    const bool tool_reported = !run.console.errors.empty() || run.records.fail_record.has_value();
    return run.interrupted || !tool_reported ? Outcome::cut_short : Outcome::failed;
}

std::string failed_stage(const DriveRun& run) {
    if (run_result(run) != Outcome::failed) {
        return "";
    }
    return stage_name(run.records.fail_record ? run.records.fail_stage : last_stage(run.records));
}

}  // namespace station
