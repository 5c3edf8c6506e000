// Runs and results files for the report's tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record_line.h"
#include "report_data.h"
#include "run_record.h"

namespace station_report {

using run_record::Chip;
using run_record::FactoryBad;
using run_record::Outcome;
using run_record::results_line;
using run_record::RunRecord;

// A run of drive 1 that ended at end, with the fields a test does not care
// about filled as a station would.
RunRecord make_run(int drive, Outcome result, const std::string& end = "2026-12-11T12:01:24Z",
                   double seconds = 84.2);

// What the report gathers from the runs.
ReportData report_data(const std::vector<RunRecord>& runs);

// A day shift on eight ports: mostly produced, failures in every stage,
// timing tests, a cut-short run, port 6 whose worn socket fails a third of
// its runs on the link, port 2 with no drive in it for two runs (station
// faults), bank 5's high chip worse than the rest and one line cut off by a
// power loss.
std::string station_results_file();

// "prodstation report" as the station program calls it: its exit code and
// what it printed.
struct ReportCall {
    int code;
    std::string out, err;
};
ReportCall report(const std::filesystem::path& runs_dir,
                  const std::optional<std::filesystem::path>& html = std::nullopt,
                  const std::optional<std::filesystem::path>& csv = std::nullopt);

// An empty directory of the current test's own.
std::filesystem::path fresh_scratch_dir();

std::string read_text(const std::filesystem::path& path);

// How often what stands in text.
size_t count_of(const std::string& text, const std::string& what);

}  // namespace station_report
