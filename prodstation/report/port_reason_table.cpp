/*
 * Renders a PortReasonGrid as an HTML table: a header row of ports, then one row per reason, each
 * cell shaded by its count as a share of the grid's highest count. The id and all labels are
 * escaped.
 */
#include "port_reason_table.h"

#include <algorithm>

#include "html_escape.h"
#include "svg_heat_map.h"

namespace station_report {

namespace {

// Above this share of the highest count a cell's number is written in white.
constexpr double DARK_SHARE = 0.6;

uint64_t highest_count(const PortReasonGrid& grid) {
    // Starts at 1, so an all-zero grid never divides by zero.
    uint64_t highest = 1;
    for (const auto& row : grid.counts) {
        for (uint64_t count : row) {
            highest = std::max(highest, count);
        }
    }
    return highest;
}

// A zero gives a plain empty cell. With a highest count of 10, a count of 7 has a share of 0.7,
// above 0.6, so it gets the dark class.
std::string cell(uint64_t count, uint64_t highest) {
    if (count == 0) {
        return "<td></td>";
    }
    const double share = static_cast<double>(count) / static_cast<double>(highest);
    return "<td style=\"background:" + heat_colour(share, 1.0) + "\"" +
           (share > DARK_SHARE ? " class=\"dark\"" : "") + ">" + std::to_string(count) + "</td>";
}

}  // namespace

std::string port_reason_table(const std::string& id, const PortReasonGrid& grid) {
    const uint64_t highest = highest_count(grid);
    std::string html = "<div class=\"grid-box\"><table class=\"grid\" id=\"" + html_escape(id) +
                       "\">\n<tr><th class=\"reason\">reason \\ drive port</th>";
    for (const std::string& port : grid.ports) {
        html += "<th>" + html_escape(port) + "</th>";
    }
    html += "</tr>\n";
    for (size_t row = 0; row < grid.reasons.size(); ++row) {
        html += "<tr><th class=\"reason\">" + html_escape(grid.reasons[row]) + "</th>";
        // Writes one cell per entry of the row's counts, in the order of grid.ports.
        for (uint64_t count : grid.counts[row]) {
            html += cell(count, highest);
        }
        html += "</tr>\n";
    }
    return html + "</table></div>";
}

}  // namespace station_report
