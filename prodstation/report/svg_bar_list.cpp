/*
 * Draws one row per ListBar: the label, then a grey full-length track with the coloured bar over
 * it, scaled to the largest count, and the count with its percentage of total to the right. Each
 * row is a group carrying the tooltip, or the label when there is none.
 */
#include "svg_bar_list.h"

#include <algorithm>

#include "number_text.h"
#include "svg.h"

namespace station_report {

namespace {

constexpr double WIDTH = 920;
constexpr double LEFT = 8;
constexpr double LONGEST_BAR = 780;
constexpr double ROW_HEIGHT = 42;
constexpr double BAR_HEIGHT = 16;
constexpr size_t LONGEST_LABEL = 130;

// A label over 130 characters keeps its first 127 and gains "...", so it is 130 long.
std::string shortened(const std::string& label) {
    return label.size() <= LONGEST_LABEL ? label : label.substr(0, LONGEST_LABEL - 3) + "...";
}

std::string count_text(uint64_t count, uint64_t total) {
    // A zero total shows 0% rather than dividing by zero.
    const double share = total == 0 ? 0 : 100.0 * static_cast<double>(count) / static_cast<double>(total);
    return std::to_string(count) + " (" + fixed_number(share, 1) + "%)";
}

}  // namespace

std::string svg_bar_list(const std::string& id, const std::string& name, const std::vector<ListBar>& bars,
                         uint64_t total, const std::string& colour) {
    // Starting at 1 keeps the division defined when there are no bars or all counts are zero; such
    // bars get zero length.
    uint64_t longest = 1;
    for (const ListBar& bar : bars) {
        longest = std::max(longest, bar.count);
    }
    // The height grows by ROW_HEIGHT for each bar, plus a small bottom margin.
    std::string svg = svg_open(id, WIDTH, ROW_HEIGHT * static_cast<double>(bars.size()) + 6, name);
    double y = 0;
    for (const ListBar& bar : bars) {
        const double length = LONGEST_BAR * static_cast<double>(bar.count) / static_cast<double>(longest);
        svg += svg_group_with_tooltip(bar.tooltip.empty() ? bar.label : bar.tooltip);
        svg += svg_text(LEFT, y + 15, shortened(bar.label), "start", "label");
        svg += svg_rect(LEFT, y + 21, LONGEST_BAR, BAR_HEIGHT, "#eef0f3");
        svg += svg_rect(LEFT, y + 21, length, BAR_HEIGHT, colour);
        svg += svg_text(LEFT + LONGEST_BAR + 8, y + 34, count_text(bar.count, total), "start", "value");
        svg += "</g>";
        y += ROW_HEIGHT;
    }
    return svg + "</svg>";
}

}  // namespace station_report
