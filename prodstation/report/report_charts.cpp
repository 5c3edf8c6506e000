/*
 * Builds each chart of the report from the collectors in ReportData. Outcome charts pair
 * outcome_series with outcome_column, whose five counts must stay in the same order as the five
 * series. Failure lists go through list_bars to svg_bar_list. The per-port grid goes to
 * port_reason_table.
 */
#include "report_charts.h"

#include <algorithm>

#include "number_text.h"
#include "port_reason_table.h"
#include "svg_bar_list.h"
#include "svg_column_chart.h"
#include "svg_heat_map.h"

namespace station_report {

namespace {

// Caps both the reasons listed by name and the rows of the port grid.
constexpr size_t MOST_REASONS = 12;
constexpr size_t MOST_RUN_TIME_BINS = 24;
constexpr const char* FAILURE_COLOUR = "#c62828";

// Same order as the counts in outcome_column: produced, failed, timing test, cut short, station
// fault.
std::vector<ChartSeries> outcome_series() {
    return {{"produced", "#2e7d32"},
            {"failed", FAILURE_COLOUR},
            {"timing test", "#1565c0"},
            {"cut short", "#9e9e9e"},
            {"station fault", "#7b1fa2"}};
}

std::string tally_tooltip(const std::string& what, const Tally& tally) {
    return what + ": " + std::to_string(tally.runs()) + " runs, " + std::to_string(tally.produced) +
           " produced, " + std::to_string(tally.failed) + " failed, " + std::to_string(tally.timing_tests) +
           " timing tests, " + std::to_string(tally.cut_short) + " cut short, " +
           std::to_string(tally.station_faults) + " station faults; yield " + yield_text(tally.yield());
}

// The yield label is written only when asked for and when a yield exists. Run-time bins never ask.
ChartColumn outcome_column(const std::string& label, const std::string& what, const Tally& tally,
                           bool with_yield) {
    return {label,
            {tally.produced, tally.failed, tally.timing_tests, tally.cut_short, tally.station_faults},
            with_yield && tally.yield() ? yield_text(tally.yield()) : "",
            tally_tooltip(what, tally)};
}

std::string tally_chart(const std::string& id, const std::string& name, const std::string& x_title,
                        const std::vector<LabelledTally>& groups, const std::string& what_prefix) {
    ColumnChart chart{id, name, x_title, "runs", outcome_series(), {}};
    for (const LabelledTally& group : groups) {
        std::string what = group.label;
        // Line breaks are replaced only in the tooltip text; the column label keeps them.
        std::replace(what.begin(), what.end(), '\n', ' ');
        chart.columns.push_back(outcome_column(group.label, what_prefix + what, group.tally, true));
    }
    return svg_column_chart(chart);
}

// Each tooltip shows the first example, or the label itself when a group has none, such as the
// pooled other reasons.
std::vector<ListBar> list_bars(const std::vector<FailureGroup>& groups) {
    std::vector<ListBar> bars;
    for (const FailureGroup& group : groups) {
        bars.push_back(
            {group.label, group.count, group.example.empty() ? group.label : "e.g. " + group.example});
    }
    return bars;
}

}  // namespace

// The yield is a fraction: 0.9234 becomes "92.3%".
std::string yield_text(const std::optional<double>& yield) {
    return yield ? fixed_number(*yield * 100, 1) + "%" : "-";
}

std::string yield_over_time_chart(const RunTimeline& timeline) {
    const TimeAxis axis = timeline.over_time();
    return tally_chart("yield-over-time", "runs and yield over time", axis.title, axis.columns, "");
}

std::string yield_per_port_chart(const PortTallies& ports) {
    return tally_chart("yield-per-port", "runs and yield per drive port", "drive port", ports.labelled(),
                       "drive ");
}

std::string failures_by_stage_chart(const FailureCounts& failures) {
    // Both lists are given the number of failed runs as their total.
    return svg_bar_list("failures-by-stage", "failures by stage", list_bars(failures.by_stage()),
                        failures.failed(), FAILURE_COLOUR);
}

std::string failures_by_reason_chart(const FailureCounts& failures) {
    return svg_bar_list("failures-by-reason", "failures by reason",
                        list_bars(failures.by_reason(MOST_REASONS)), failures.failed(), FAILURE_COLOUR);
}

std::string failures_per_port_table(const FailureCounts& failures) {
    return port_reason_table("failures-per-port", failures.per_port_and_reason(MOST_REASONS));
}

std::string factory_bad_chart(const FactoryBadMap& map) {
    return svg_heat_map("factory-bad", map);
}

std::string run_time_chart(const RunTimes& run_times) {
    ColumnChart chart{"run-time", "distribution of run times", "run time (s)", "runs", outcome_series(), {}};
    // Each bin's range reads like "0-30", in the shortest exact form of each bound.
    for (const HistogramBin& bin : run_times.bins(MOST_RUN_TIME_BINS)) {
        const std::string range = shortest_number(bin.from) + "-" + shortest_number(bin.to);
        chart.columns.push_back(outcome_column(range, range + " s", bin.tally, false));
    }
    return svg_column_chart(chart);
}

}  // namespace station_report
