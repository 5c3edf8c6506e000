// "prodstation report" as the station program calls it.
#include "run_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "report_fixture.h"

namespace station_report {
namespace {

namespace fs = std::filesystem;

TEST(RunReport, WritesBothReportsBesideTheResultsByDefault) {
    const fs::path dir = fresh_scratch_dir();
    // The shift file holds 192 runs and one damaged line.
    std::ofstream(dir / "results.jsonl") << station_results_file();
    const ReportCall result = report(dir);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(read_text(dir / "report.html").find("id=\"factory-bad\""), std::string::npos);
    const std::string csv = read_text(dir / "report.csv");
    // The newlines count one header line plus one row per kept run; the cut line gives no row.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 192);
    EXPECT_NE(result.out.find("192 runs: "), std::string::npos) << result.out;
    // The two station faults are port 2 in slots 5 and 6.
    EXPECT_NE(result.out.find(", 2 station faults; "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("skipped 1 unreadable line(s)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find((dir / "report.html").string()), std::string::npos);
}

TEST(RunReport, WritesWhereItIsTold) {
    const fs::path dir = fresh_scratch_dir();
    std::ofstream(dir / "results.jsonl") << results_line(make_run(1, Outcome::produced));
    // With both paths given, nothing is written under the default names.
    const ReportCall result = report(dir, dir / "page.html", dir / "table.csv");
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir / "page.html"));
    EXPECT_TRUE(fs::exists(dir / "table.csv"));
    EXPECT_FALSE(fs::exists(dir / "report.html"));
    // The one produced run gives 100.0%.
    EXPECT_NE(result.out.find("yield 100.0%"), std::string::npos) << result.out;
}

TEST(RunReport, EmptyResultsFileGivesThePageWithoutRuns) {
    const fs::path dir = fresh_scratch_dir();
    // flush only makes the file exist, empty.
    std::ofstream(dir / "results.jsonl").flush();
    ASSERT_EQ(report(dir).code, 0);
    EXPECT_NE(read_text(dir / "report.html").find("There are no runs"), std::string::npos);
}

TEST(RunReport, FailsWithTheReasonWhenItCannotReadOrWrite) {
    const fs::path dir = fresh_scratch_dir();
    // The directory does not exist, and the message names the results file that could not be read.
    ReportCall result = report(dir / "typo");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("cannot read"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("results.jsonl"), std::string::npos) << result.err;

    std::ofstream(dir / "results.jsonl").flush();
    // The parent directory of the page path is never made, so the write fails and nothing is
    // printed to out.
    result = report(dir, dir / "missing" / "report.html");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
}

}  // namespace
}  // namespace station_report
