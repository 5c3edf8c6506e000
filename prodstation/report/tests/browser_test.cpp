// The report as a station engineer sees it: headless Chromium renders the
// page built from a day of mixed runs, to a picture and to its live DOM.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "report_fixture.h"
#include "run_report.h"

namespace station_report {
namespace {

namespace fs = std::filesystem;

// The screenshot's dimensions are later checked against this window size.
constexpr unsigned WINDOW_WIDTH = 1000;
constexpr unsigned WINDOW_HEIGHT = 2600;
// Each id must appear as an <svg id="..."> start tag in the rendered DOM.
constexpr const char* CHART_IDS[] = {"yield-over-time",    "yield-per-port", "failures-by-stage",
                                     "failures-by-reason", "factory-bad",    "run-time"};

// Exit status 0 from the shell means a chromium command was found on the PATH.
bool chromium_present() {
    return std::system("command -v chromium >/dev/null 2>&1") == 0;
}

// Runs Chromium headless on the page with what_to_do ("--dump-dom" or
// "--screenshot=FILE"); standard output to out, its log to log.
int chromium(const fs::path& profile, const std::string& what_to_do, const fs::path& page,
             const fs::path& out, const fs::path& log) {
    // timeout bounds a browser that hangs; stdin comes from /dev/null and both output streams go
    // to files so the test can read them.
    std::ostringstream command;
    command << "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars"
            << " --enable-logging=stderr --log-level=0 --no-first-run --user-data-dir='" << profile.string()
            << "' --window-size=" << WINDOW_WIDTH << "," << WINDOW_HEIGHT << " " << what_to_do << " 'file://"
            << fs::absolute(page).string() << "' >'" << out.string() << "' 2>'" << log.string()
            << "' </dev/null";
    // Non-zero when Chromium fails, is killed by timeout or cannot be started.
    return std::system(command.str().c_str());
}

// What the page made Chromium log: console messages (a script error, a
// refused load) and failed loads.
std::vector<std::string> page_complaints(const std::string& log) {
    std::vector<std::string> complaints;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // A plain substring match on each log line.
        if (line.find("CONSOLE") != std::string::npos || line.find("Refused") != std::string::npos ||
            line.find("net::ERR") != std::string::npos) {
            complaints.push_back(line);
        }
    }
    return complaints;
}

// Reads four bytes most significant first; the caller must make sure offset + 4 does not pass the
// end.
uint32_t big_endian32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

class ReportInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipped rather than failed where no browser is installed.
        if (!chromium_present()) {
            GTEST_SKIP() << "chromium is not installed";
        }
        dir = fresh_scratch_dir();
        // An extra failed run whose error line holds an img tag with an onerror handler, an
        // ampersand and a script element, to check that text from the results file reaches the
        // page only as text.
        RunRecord hostile = make_run(4, Outcome::failed, "2026-12-11T10:30:00Z");
        hostile.stage = "download";
        hostile.errors = {"ERROR: <img src=x onerror=alert(1)> & <script>alert(2)</script>"};
        std::ofstream(dir / "results.jsonl") << station_results_file() << results_line(hostile) << "\n";
        std::ostringstream out, err;
        // run_report writes report.html into dir, which both tests then open.
        ASSERT_EQ(run_report(dir, std::nullopt, std::nullopt, out, err), 0) << err.str();
    }

    fs::path dir;
};

TEST_F(ReportInBrowser, RendersEveryChartWithoutComplaint) {
    ASSERT_EQ(chromium(dir / "profile", "--dump-dom", dir / "report.html", dir / "dom.html", dir / "dom.log"),
              0)
        << read_text(dir / "dom.log");
    const std::string dom = read_text(dir / "dom.html");
    for (const char* id : CHART_IDS) {
        const size_t chart = dom.find(std::string("<svg id=\"") + id + "\"");
        ASSERT_NE(chart, std::string::npos) << id;
        // The chart's markup from its start tag up to its first closing </svg>.
        const std::string svg = dom.substr(chart, dom.find("</svg>", chart) - chart);
        // At least 8 rects and 3 texts count as a chart that drew something.
        EXPECT_GE(count_of(svg, "<rect"), 8U) << id << " draws nothing";
        EXPECT_GE(count_of(svg, "<text"), 3U) << id << " has no labels";
    }
    // Covers the whole DOM, so the page itself must contain no img or script element either.
    EXPECT_EQ(dom.find("<img"), std::string::npos) << "text from the results file became markup";
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    // The error line appears escaped, its digit shown as '#' by the failure reason's masking.
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(#)&gt;"), std::string::npos);
    EXPECT_EQ(page_complaints(read_text(dir / "dom.log")), std::vector<std::string>{});
}

TEST_F(ReportInBrowser, PaintsAFullPicture) {
    const fs::path picture = dir / "report.png";
    // The path is quoted inside what_to_do because it is passed through the shell.
    ASSERT_EQ(chromium(dir / "profile", "--screenshot='" + picture.string() + "'", dir / "report.html",
                       dir / "shot.out", dir / "shot.log"),
              0)
        << read_text(dir / "shot.log");
    const std::string png = read_text(picture);
    // 24 bytes reach the end of the height field read below.
    ASSERT_GE(png.size(), 24U);
    // The 8-byte PNG file signature.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Per the PNG format, the IHDR chunk holds the width at byte 16 and the height at byte 20,
    // big-endian.
    EXPECT_EQ(big_endian32(png, 16), WINDOW_WIDTH);
    EXPECT_EQ(big_endian32(png, 20), WINDOW_HEIGHT);
    // A blank or unstyled page of this size compresses to a few kilobytes.
    EXPECT_GT(png.size(), 60000U);
    EXPECT_EQ(page_complaints(read_text(dir / "shot.log")), std::vector<std::string>{});
}

}  // namespace
}  // namespace station_report
