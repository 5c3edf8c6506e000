/*
 * Writes the page in a fixed order: the head with its inline CSS, the source line, the warnings,
 * then either an empty notice or the summary tiles and the chart sections, then the closing tags.
 * Text taken from the data goes through html_escape in tile, section and the source line. Chart
 * markup from report_charts is inserted as it is.
 */
#include "report_page.h"

#include "html_escape.h"
#include "number_text.h"
#include "report_charts.h"
#include "utc_time.h"
#include "yield.h"

namespace station_report {

namespace {

// The Content-Security-Policy allows nothing but inline styles, so the page loads nothing. Class
// names here (tile, dark, grid, reason) are the ones the tiles, charts and table emit.
constexpr const char* HEAD = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Yield report</title>
<style>
body { font-family: "DejaVu Sans", "Segoe UI", Arial, sans-serif; margin: 24px; color: #1f2328; background: #f6f7f9; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 0 0 10px; }
p { margin: 4px 0; }
.source { color: #57606a; font-size: 13px; }
.warning { color: #9a3412; background: #fff4e5; border: 1px solid #f5c27a; padding: 6px 10px; border-radius: 4px; }
.empty { font-size: 18px; margin-top: 24px; }
.tiles { display: flex; flex-wrap: wrap; gap: 10px; margin: 16px 0; }
.tile { background: #fff; border: 1px solid #d8dce1; border-radius: 6px; padding: 8px 12px; min-width: 72px; }
.tile b { display: block; font-size: 22px; }
.tile span { font-size: 12px; color: #57606a; }
.tile.good b { color: #2e7d32; } .tile.bad b { color: #c62828; } .tile.fault b { color: #7b1fa2; }
section { background: #fff; border: 1px solid #d8dce1; border-radius: 6px; padding: 14px 16px; margin: 14px 0; width: 920px; }
svg text { font-family: inherit; fill: #1f2328; }
.tick { font-size: 11px; fill: #444c56; } .small { font-size: 10px; fill: #6e7781; }
.legend, .label { font-size: 12px; } .value { font-size: 12px; font-weight: bold; }
.note { font-size: 10px; fill: #2e7d32; font-weight: bold; }
.axis-title { font-size: 12px; fill: #57606a; }
.cell { font-size: 9px; } .cell.dark { fill: #fff; }
line.axis { stroke: #444c56; } line.grid { stroke: #e3e6ea; }
.grid-box { overflow-x: auto; }
table.grid { border-collapse: collapse; font-size: 12px; }
table.grid th, table.grid td { border: 1px solid #e3e6ea; padding: 3px 6px; text-align: center; min-width: 22px; }
table.grid th.reason { text-align: left; font-weight: normal; max-width: 420px; }
table.grid td.dark { color: #fff; font-weight: bold; }
</style>
</head>
<body>
<h1>Yield report</h1>
)";

// css_class is inserted unescaped and only ever gets constant names; the default leaves the class
// as "tile ".
std::string tile(const std::string& value, const std::string& what, const char* css_class = "") {
    return "<div class=\"tile " + std::string(css_class) + "\"><b>" + html_escape(value) + "</b><span>" +
           html_escape(what) + "</span></div>";
}

std::string summary(const ReportData& data) {
    const Tally& tally = data.tally;
    // The rate is optional and shows as "-" when absent.
    const auto per_hour = data.timeline.produced_per_hour();
    return "<div class=\"tiles\">" + tile(std::to_string(tally.runs()), "runs") +
           tile(std::to_string(tally.produced), "produced", "good") +
           tile(std::to_string(tally.failed), "failed", "bad") + tile(yield_text(tally.yield()), "yield") +
           tile(std::to_string(tally.timing_tests), "timing tests") +
           tile(std::to_string(tally.cut_short), "cut short") +
           tile(std::to_string(tally.station_faults), "station faults", "fault") +
           tile(per_hour ? fixed_number(*per_hour, 1) : "-", "produced per hour") + "</div>\n";
}

std::string section(const std::string& title, const std::string& note, const std::string& body) {
    std::string html = "<section>\n<h2>" + html_escape(title) + "</h2>\n";
    // An empty note leaves out the paragraph.
    if (!note.empty()) {
        html += "<p class=\"source\">" + html_escape(note) + "</p>\n";
    }
    return html + body + "\n</section>\n";
}

std::string charts(const ReportData& data) {
    // The stage and reason sections show a plain notice when nothing failed. The port grid is
    // still drawn when there are station faults but no failures.
    const bool failures = data.tally.failed > 0;
    const std::string no_failures = "<p>No failed runs.</p>";
    return section("Yield over time",
                   "Runs by outcome; the yield is produced among produced and failed, station faults "
                   "outside it.",
                   yield_over_time_chart(data.timeline)) +
           section("Yield per port", "", yield_per_port_chart(data.ports)) +
           section("Failures by stage", "", failures ? failures_by_stage_chart(data.failures) : no_failures) +
           section("Failures by reason",
                   "The first ERROR line of each failure, numbers masked as # but for the bank it names.",
                   failures ? failures_by_reason_chart(data.failures) : no_failures) +
           section("Failures and station faults per port and reason",
                   "A port whose runs keep failing for one reason (a worn socket or cable) stands out as "
                   "a dark column.",
                   failures || data.tally.station_faults > 0
                       ? failures_per_port_table(data.failures)
                       : "<p>No failed runs and no station faults.</p>") +
           section("Factory-bad blocks per bank position and chip",
                   "Mean share of a chip's blocks that the scan found bad, over the runs that scanned it.",
                   factory_bad_chart(data.factory_bad)) +
           section("Run time", "", run_time_chart(data.run_times));
}

std::string warnings(const ReportData& data) {
    std::string html;
    if (data.damaged_lines > 0) {
        html += "<p class=\"warning\">" + std::to_string(data.damaged_lines) +
                " unreadable line(s) in the results file were skipped.</p>\n";
    }
    // A run dated on LATEST_DATED_RUN itself already counts as undated, hence "from ... on".
    if (data.timeline.undated_runs() > 0) {
        html += "<p class=\"warning\">" + std::to_string(data.timeline.undated_runs()) +
                " run(s) dated before " + run_record::day_label(EARLIEST_DATED_RUN) + " or from " +
                run_record::day_label(LATEST_DATED_RUN) +
                " on (a station clock that was wrong) are counted but not placed in time.</p>\n";
    }
    return html;
}

}  // namespace

void write_report_page(const ReportData& data, const std::string& source, std::ostream& out) {
    out << HEAD;
    std::string about = "From " + source;
    // The date span is added only when some run has a date.
    if (const auto span = data.timeline.span()) {
        about += ", from " + span->first + " to " + span->second;
    }
    out << "<p class=\"source\">" << html_escape(about) << "</p>\n" << warnings(data);
    // Warnings come before this check, so a file whose every line was damaged still shows that
    // count above the empty notice.
    if (data.tally.runs() == 0) {
        out << "<p class=\"empty\">There are no runs in the results file yet.</p>\n";
    } else {
        out << summary(data) << charts(data);
    }
    out << "</body>\n</html>\n";
}

}  // namespace station_report
