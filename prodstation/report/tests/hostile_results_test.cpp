// The report over results files no station writes: not a file at all,
// values no run has, clocks that were wrong. It refuses or skips and counts,
// and never makes a page that differs from run to run or grows without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "number_text.h"
#include "report_fixture.h"
#include "run_report.h"

namespace station_report {
namespace {

namespace fs = std::filesystem;

// A pipe would wait for a writer for ever, a device never ends, a directory
// cannot be read: each is refused at once with what it is.
TEST(HostileResults, RefusesAResultsFileThatIsNoRegularFile) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& path);
    };
    const Case cases[] = {
        {"a named pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a directory", [](const fs::path& path) { fs::create_directory(path); }},
        {"a device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    };
    const fs::path dir = fresh_scratch_dir();
    for (const Case& c : cases) {
        fs::remove_all(dir / "runs");
        fs::create_directory(dir / "runs");
        c.make(dir / "runs" / "results.jsonl");
        const ReportCall result = report(dir / "runs");
        EXPECT_EQ(result.code, 1) << c.what;
        EXPECT_NE(result.err.find(std::string("results.jsonl is ") + c.what), std::string::npos)
            << result.err;
        EXPECT_TRUE(result.out.empty()) << c.what;
        EXPECT_FALSE(fs::exists(dir / "runs" / "report.html")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "runs" / "report.csv")) << c.what;
    }
}

// Each of these lines is no run: skipped and counted, the report made from
// the rest, the same to the byte every time it is made.
TEST(HostileResults, ValuesNoRunHasAreSkippedAndCounted) {
    const auto with = [](const std::string& from, const std::string& to) {
        RunRecord run = make_run(2, Outcome::produced);
        run.factory_bad = {{5, Chip::high, 70, 0.85}};
        std::string line = results_line(run);
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const std::string absurd[] = {
        with("\"percent\":0.85", "\"percent\":1e100"),
        with("\"percent\":0.85", "\"percent\":-3"),
        with("\"seconds\":84.2", "\"seconds\":1.7e308"),
        with("\"seconds\":84.2", "\"seconds\":-1"),
        with("\"bank\":5", "\"bank\":99"),
        with("\"drive\":2", "\"drive\":-2"),
        with("2026-12-11T12:01:24Z", "2026-02-30T12:01:24Z"),
        with("\"result\":\"produced\"", "\"result\":\"=cmd|' /C calc'!A0\""),
    };
    const fs::path dir = fresh_scratch_dir();
    {
        std::ofstream file(dir / "results.jsonl");
        file << results_line(make_run(1, Outcome::produced));
        for (const std::string& line : absurd) {
            file << line;
        }
        file << results_line(make_run(3, Outcome::failed));
    }
    const ReportCall first = report(dir);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("2 runs: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("skipped 8 unreadable line(s)"), std::string::npos) << first.out;
    const std::string page = read_text(dir / "report.html");
    const std::string csv = read_text(dir / "report.csv");
    EXPECT_NE(page.find("8 unreadable line(s)"), std::string::npos);
    EXPECT_EQ(page.find("0.85"), std::string::npos) << "a skipped line's value in the page";
    ASSERT_EQ(report(dir).code, 0);
    EXPECT_EQ(read_text(dir / "report.html"), page);
    EXPECT_EQ(read_text(dir / "report.csv"), csv);
}

// Runs of a day, and four more from clocks that were reset or set far
// ahead: the page stays the size of a day's page, and says what it left
// out of the time chart.
TEST(HostileResults, WrongClocksCannotBlowUpThePage) {
    const fs::path dir = fresh_scratch_dir();
    {
        std::ofstream file(dir / "results.jsonl");
        file << station_results_file();
        for (const char* year : {"0000", "1970", "2000", "9999"}) {
            RunRecord run = make_run(4, Outcome::produced, std::string(year) + "-06-01T12:01:24Z");
            run.start = std::string(year) + "-06-01T12:00:00Z";
            file << results_line(run);
        }
    }
    const ReportCall result = report(dir);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("196 runs: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("4 run(s) with an impossible date"), std::string::npos) << result.out;
    const std::string page = read_text(dir / "report.html");
    EXPECT_LT(page.size(), 400'000U);
    EXPECT_NE(page.find("4 run(s) dated before 2020-01-01 or from 2100-01-01 on"), std::string::npos);
    const size_t chart = page.find("id=\"yield-over-time\"");
    const std::string over_time = page.substr(chart, page.find("</svg>", chart) - chart);
    EXPECT_LE(count_of(over_time, "<g><title>"), 48U);
    EXPECT_NE(over_time.find("hour the run ended"), std::string::npos);
}

// A line of nothing but brackets, one of record starts that never end, and
// a long run of them before a good record: each one damaged line, the good
// record behind the last kept.
TEST(HostileResults, LinesBuiltToSlowTheReaderAreSkipped) {
    const fs::path dir = fresh_scratch_dir();
    std::string starts;
    for (int i = 0; i < 20000; ++i) {
        starts += "{\"drive\":[";
    }
    std::ofstream(dir / "results.jsonl") << std::string(500000, '[') << "\n"
                                         << std::string(500000, '{') << "\n"
                                         << starts << "\n"
                                         << starts << results_line(make_run(5, Outcome::produced));
    const ReportCall result = report(dir);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("1 runs: 1 produced"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("skipped 4 unreadable line(s)"), std::string::npos) << result.out;
}

// A number of any size is written whole; a text too long for its buffer
// once put undefined bytes into the page.
TEST(HostileResults, NumbersOfAnySizeAreWrittenWhole) {
    const std::string googol = fixed_number(1e100, 2);
    EXPECT_EQ(googol.size(), 101U + 3);
    EXPECT_EQ(googol.substr(0, 20), "10000000000000000159");
    const std::string largest = fixed_number(-1.7976931348623157e308, 17);
    EXPECT_EQ(largest.size(), 1U + 309 + 1 + 17);
    EXPECT_EQ(largest.substr(0, 6), "-17976");
    EXPECT_EQ(fixed_number(0.125, 40), "0.12500000000000000");
}

}  // namespace
}  // namespace station_report
