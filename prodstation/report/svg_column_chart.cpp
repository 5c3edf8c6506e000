/*
 * Renders a ColumnChart as one SVG: it sizes the height by the most label lines, takes a y scale
 * of round ticks from the tallest column total and splits the plot width into equal slots. Each
 * column's series values are then stacked upward from the axis, a note goes above where the slot
 * is wide enough, and a label goes under every stride-th column. Text widths are estimated from
 * character counts with CHARACTER_WIDTH, not measured.
 */
#include "svg_column_chart.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include "nice_step.h"
#include "svg.h"

namespace station_report {

namespace {

constexpr double WIDTH = 920;
constexpr double PLOT_LEFT = 60;
constexpr double PLOT_RIGHT = WIDTH - 16;
constexpr double PLOT_TOP = 40;
constexpr double PLOT_HEIGHT = 180;
constexpr double LINE_HEIGHT = 13;
constexpr double CHARACTER_WIDTH = 6.5;  // of an axis label
constexpr double NOTE_MIN_COLUMN_WIDTH = 30;
constexpr unsigned MOST_Y_TICKS = 5;

// Splits on '\n'; an empty label gives no lines and a trailing '\n' adds no empty one, as
// std::getline reads.
std::vector<std::string> lines_of(const std::string& label) {
    std::vector<std::string> lines;
    std::istringstream text(label);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

uint64_t column_total(const ChartColumn& column) {
    return std::accumulate(column.values.begin(), column.values.end(), uint64_t{0});
}

// At least 1, so the height always reserves a label line.
size_t most_label_lines(const ColumnChart& chart) {
    size_t most = 1;
    for (const ChartColumn& column : chart.columns) {
        most = std::max(most, lines_of(column.label).size());
    }
    return most;
}

// Every label, or every second, fifth... when they would overlap.
size_t label_stride(const ColumnChart& chart, double column_width) {
    // The widest single line of any label sets the stride: "12:00" needs 5 * 6.5 + 8 = 40.5 px, so
    // with 20 px slots the stride is ceil(40.5 / 20) = 3.
    size_t widest = 1;
    for (const ChartColumn& column : chart.columns) {
        for (const std::string& line : lines_of(column.label)) {
            widest = std::max(widest, line.size());
        }
    }
    const double needed = static_cast<double>(widest) * CHARACTER_WIDTH + 8;
    // needed is always positive and the slot width too, so the stride is at least 1 and the
    // caller's i % stride never divides by zero.
    return static_cast<size_t>(std::ceil(needed / column_width));
}

std::string legend(const ColumnChart& chart) {
    std::string svg;
    // Walking the series backwards from the right edge leaves the first series leftmost; each
    // entry takes its name's estimated width plus 30 for the swatch and gap.
    double x = PLOT_RIGHT;
    for (auto series = chart.series.rbegin(); series != chart.series.rend(); ++series) {
        x -= static_cast<double>(series->name.size()) * CHARACTER_WIDTH + 30;
        svg += svg_rect(x, 12, 12, 12, series->colour);
        svg += svg_text(x + 16, 22, series->name, "start", "legend");
    }
    return svg;
}

// Round ticks up to just above the tallest column.
struct YScale {
    double step;
    unsigned ticks;
    double pixels_per_run;
};

YScale y_scale(const ColumnChart& chart) {
    // Starting at 1 gives an empty or all-zero chart one tick and a finite scale.
    uint64_t highest = 1;
    for (const ChartColumn& column : chart.columns) {
        highest = std::max(highest, column_total(column));
    }
    const auto most = static_cast<double>(highest);
    const double step = nice_step(std::max(1.0, most / MOST_Y_TICKS));
    // ticks = ceil(highest / step), so the top tick, step * ticks, is the first multiple of step
    // at or above the tallest column, and that top maps to PLOT_HEIGHT.
    const auto ticks = static_cast<unsigned>(std::ceil(most / step));
    return {step, ticks, PLOT_HEIGHT / (step * ticks)};
}

std::string y_axis(const ColumnChart& chart, const YScale& scale) {
    std::string svg;
    for (unsigned tick = 0; tick <= scale.ticks; ++tick) {
        // Tick 0 sits on the bottom axis line; the others are grid lines evenly spaced up to
        // PLOT_TOP.
        const double y = PLOT_TOP + PLOT_HEIGHT - PLOT_HEIGHT * tick / scale.ticks;
        svg += svg_line(PLOT_LEFT, y, PLOT_RIGHT, y, tick == 0 ? "axis" : "grid");
        const auto value = static_cast<uint64_t>(scale.step * tick);
        svg += svg_text(PLOT_LEFT - 6, y + 4, std::to_string(value), "end", "tick");
    }
    svg += svg_vertical_text(16, PLOT_TOP + PLOT_HEIGHT / 2, chart.y_title, "axis-title");
    return svg;
}

std::string column(const ColumnChart& chart, const ChartColumn& column, double x, double width,
                   double scale) {
    std::string svg = svg_group_with_tooltip(column.tooltip);
    double y = PLOT_TOP + PLOT_HEIGHT;
    // Values beyond the number of series are ignored; a zero value draws no rect and adds no
    // height.
    for (size_t i = 0; i < column.values.size() && i < chart.series.size(); ++i) {
        const double height = static_cast<double>(column.values[i]) * scale;
        y -= height;
        if (column.values[i] > 0) {
            svg += svg_rect(x, y, width, height, chart.series[i].colour);
        }
    }
    return svg + "</g>";
}

std::string column_label(const ChartColumn& column, double centre) {
    std::string svg;
    // The first baseline sits 8 px below the axis plus one line height less 2.
    double y = PLOT_TOP + PLOT_HEIGHT + 8 + LINE_HEIGHT - 2;
    for (const std::string& line : lines_of(column.label)) {
        svg += svg_text(centre, y, line, "middle", "tick");
        y += LINE_HEIGHT;
    }
    return svg;
}

}  // namespace

std::string svg_column_chart(const ColumnChart& chart) {
    const size_t label_lines = most_label_lines(chart);
    const double axis_bottom = PLOT_TOP + PLOT_HEIGHT;
    // Plot, an 8 px gap, the label lines and 26 px for the x-axis title.
    const double height = axis_bottom + 8 + LINE_HEIGHT * static_cast<double>(label_lines) + 26;
    const YScale scale = y_scale(chart);
    const double slot =
        (PLOT_RIGHT - PLOT_LEFT) / static_cast<double>(std::max<size_t>(chart.columns.size(), 1));
    // A column fills 72% of its slot but is never wider than 64 px.
    const double bar = std::min(slot * 0.72, 64.0);
    const size_t stride = label_stride(chart, slot);

    std::string svg = svg_open(chart.id, WIDTH, height, chart.name) + legend(chart) + y_axis(chart, scale);
    for (size_t i = 0; i < chart.columns.size(); ++i) {
        const ChartColumn& c = chart.columns[i];
        const double centre = PLOT_LEFT + slot * (static_cast<double>(i) + 0.5);
        svg += column(chart, c, centre - bar / 2, bar, scale.pixels_per_run);
        // The note sits 4 px above the top of the column's stack.
        if (slot >= NOTE_MIN_COLUMN_WIDTH && !c.note.empty()) {
            svg += svg_text(centre,
                            axis_bottom - static_cast<double>(column_total(c)) * scale.pixels_per_run - 4,
                            c.note, "middle", "note");
        }
        if (i % stride == 0) {
            svg += column_label(c, centre);
        }
    }
    svg += svg_text((PLOT_LEFT + PLOT_RIGHT) / 2, height - 6, chart.x_title, "middle", "axis-title");
    return svg + "</svg>";
}

}  // namespace station_report
