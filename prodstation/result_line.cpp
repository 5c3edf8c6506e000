/*
 * Builds the results-file line for one finished drive run. record_of copies the run's console
 * facts, options, times and outcome into a run_record::RunRecord. It also fills in the firmware
 * revision, a duration rounded to tenths of a second, an optional failed stage and, for failed
 * runs only, the fail record. result_line hands that record to run_record::results_line for
 * formatting, and utc_text renders time points as UTC text through strftime.
 */
#include "result_line.h"

#include <cmath>
#include <ctime>

#include "record_line.h"

namespace station {

namespace {

// Without an F option the tool runs with its built-in revision, which its
// start record names.
std::optional<std::string> fw_revision(const DriveRun& run) {
    return run.console.fw_revision ? run.console.fw_revision : run.records.built_in_revision;
}

double seconds(const DriveRun& run) {
    const std::chrono::duration<double> taken = run.ended - run.started;
    // Rounds to one decimal place: 12.34 s becomes round(123.4) / 10 = 12.3 s.
    return std::round(taken.count() * 10) / 10;
}

std::optional<std::string> text_if_any(const std::string& text) {
    // An empty stage name means no stage, so it is stored as absent rather than as an empty
    // string.
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

run_record::RunRecord record_of(const DriveRun& run) {
    run_record::RunRecord record;
    record.drive = static_cast<int>(run.drive);
    record.serial = run.console.serial;
    record.build = run.build;
    record.fw_revision = fw_revision(run);
    record.model = run.console.model;
    record.options = run.options;
    record.start = utc_text(run.start);
    record.end = utc_text(run.end);
    record.seconds = seconds(run);
    record.exit_code = run.exit_code;
    record.result = run_result(run);
    record.stage = text_if_any(failed_stage(run));
    record.errors = run.console.errors;
    // The fail record is kept only for a failed outcome, so a fail record read during a run that
    // ended otherwise never reaches the results line.
    if (record.result == Outcome::failed) {
        record.fail_record = run.records.fail_record;
    }
    record.run_dir = run.run_dir;
    record.factory_bad = run.console.factory_bad;
    return record;
}

}  // namespace

std::string time_text(std::chrono::system_clock::time_point time, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    char text[64] = {};
    // gmtime makes the text UTC, and the 64-byte buffer bounds the formatted result.
    std::strftime(text, sizeof text, format, std::gmtime(&seconds));
    return text;
}

std::string utc_text(std::chrono::system_clock::time_point time) {
    return time_text(time, "%Y-%m-%dT%H:%M:%SZ");
}

std::string result_line(const DriveRun& run) {
    return run_record::results_line(record_of(run));
}

}  // namespace station
