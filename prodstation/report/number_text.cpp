#include "number_text.h"

#include <charconv>

namespace station_report {

namespace {

// Room for any double in fixed notation (a sign, 309 digits, the point) and
// the most decimals asked for: to_chars leaves a buffer that is too short
// undefined, and its bytes would go into the page.
constexpr int MOST_DECIMALS = 17;
constexpr size_t FIXED_ROOM = 1 + 309 + 1 + MOST_DECIMALS;

}  // namespace

std::string shortest_number(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string fixed_number(double value, int decimals) {
    char text[FIXED_ROOM];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                      decimals < MOST_DECIMALS ? decimals : MOST_DECIMALS);
    return std::string(text, result.ptr);
}

}  // namespace station_report
