// The page around the charts: what it says with no runs, damaged lines, and
// text from the file that must stay text.
#include "report_page.h"

#include <gtest/gtest.h>

#include <sstream>

#include "html_escape.h"
#include "report_fixture.h"

namespace station_report {
namespace {

// Renders data to a string. The source text, like the file's own text, may reach the page only
// escaped.
std::string page(const ReportData& data, const std::string& source = "runs/results.jsonl") {
    std::ostringstream html;
    write_report_page(data, source, html);
    return html.str();
}

TEST(ReportPage, EscapesEveryCharacterThatIsMarkup) {
    // Covers all five: <, >, & and the double quote get named entities, and the single quote gets
    // the numeric &#39;.
    EXPECT_EQ(html_escape("<a href=\"x\">Tom's & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; Jerry&#39;s&lt;/a&gt;");
}

TEST(ReportPage, SaysSoWhenThereAreNoRuns) {
    // With no runs the page has no chart at all, and with no damaged lines it has no count of
    // them, but the page is still closed.
    const std::string html = page({});
    EXPECT_NE(html.find("There are no runs"), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("unreadable"), std::string::npos);
    EXPECT_NE(html.find("</html>"), std::string::npos);
}

TEST(ReportPage, CountsSkippedLinesEvenWithoutRuns) {
    ReportData data;
    // The damaged-line count shows even when no run was kept.
    data.damaged_lines = 3;
    const std::string html = page(data);
    EXPECT_NE(html.find("3 unreadable line(s)"), std::string::npos);
    EXPECT_NE(html.find("There are no runs"), std::string::npos);
}

TEST(ReportPage, TextFromTheFileStaysText) {
    RunRecord run = make_run(1, Outcome::failed);
    run.stage = "<b>stage</b>";
    run.errors = {"ERROR: <script>alert('x')</script>"};
    const std::string html = page(report_data({run}), "<dir>/results.jsonl");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>stage"), std::string::npos);
    EXPECT_EQ(html.find("<dir>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
}

TEST(ReportPage, ShowsTheSummaryAndEveryChart) {
    const std::vector<RunRecord> runs = {make_run(1, Outcome::produced), make_run(2, Outcome::failed),
                                         make_run(2, Outcome::produced, "2026-12-11T13:10:00Z"),
                                         make_run(3, Outcome::station_fault)};
    // The yield is 66.7% because the station fault gives no verdict, leaving 2 produced of 3. The
    // span runs from make_run's start of 12:00:00 to the latest end, 13:10:00.
    const std::string html = page(report_data(runs));
    for (const char* part :
         {"<b>4</b><span>runs</span>", "<b>66.7%</b><span>yield</span>",
          "<b>1</b><span>station faults</span>", "id=\"yield-over-time\"", "id=\"yield-per-port\"",
          "id=\"failures-by-stage\"", "id=\"failures-by-reason\"", "id=\"failures-per-port\"",
          "id=\"factory-bad\"", "id=\"run-time\"", "from 2026-12-11T12:00:00Z to 2026-12-11T13:10:00Z"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(html.find("<script"), std::string::npos) << "the page needs no script";
    EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")) << "nothing fetched";
}

}  // namespace
}  // namespace station_report
