// The UTC time stamps of the results file ("2026-12-11T12:00:00Z") as seconds
// since 1970, and back as the labels of the report's time axis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace run_record {

inline constexpr int64_t SECONDS_PER_DAY = 86400;

// Accepts "YYYY-MM-DDTHH:MM:SS" with optional fractional seconds and "Z",
// for a day that the month has.
std::optional<int64_t> utc_seconds(std::string_view stamp);

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// The day (days since 1970-01-01) that holds the time, and its date.
int64_t day_number(int64_t seconds);
CivilDate civil_from_days(int64_t days);
int64_t days_from_civil(CivilDate date);

// "2026-12-11" for the day that holds the time, 14 for its hour.
std::string day_label(int64_t seconds);
int hour_of_day(int64_t seconds);

}  // namespace run_record
