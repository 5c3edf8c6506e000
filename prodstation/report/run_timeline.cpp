/*
 * Collects each run's start and end as UTC seconds into per-day tallies and, while the runs span
 * fewer than MOST_HOURS_SHOWN hours, per-hour tallies. over_time then picks the finest of hour,
 * day, month or year whose columns stay within their limit, and expands the tallies into
 * consecutive labelled columns, filling gaps with empty ones. A run whose start or end is missing
 * or outside the dated range is only counted as undated. The earliest start and latest end, kept
 * both as seconds and as the text read, give the span and the produced-per-hour rate.
 */
#include "run_timeline.h"

#include <cstdio>

#include "utc_time.h"

namespace station_report {

namespace {

using run_record::civil_from_days;
using run_record::CivilDate;
using run_record::SECONDS_PER_DAY;

constexpr int64_t HOUR = 3600;

// False both when utc_seconds gave no value and when the time lies outside [EARLIEST_DATED_RUN,
// LATEST_DATED_RUN).
bool dated(const std::optional<int64_t>& seconds) {
    return seconds && *seconds >= EARLIEST_DATED_RUN && *seconds < LATEST_DATED_RUN;
}

// hour is an hour's first second; the label puts "HH:00" and the day on two lines, split by '\n'
// as column chart labels are.
std::string hour_label(int64_t hour) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:00", run_record::hour_of_day(hour));
    return std::string(text) + "\n" + run_record::day_label(hour);
}

// Counts months from year 0, so neighbouring months differ by one across a year end: December 2025
// is 2025*12+11 = 24311 and January 2026 is 24312.
int64_t month_index(int64_t day) {
    const CivilDate date = civil_from_days(day);
    return date.year * 12 + date.month - 1;
}

// Inverts month_index: 24311 / 12 = 2025 and 24311 % 12 + 1 = 12 give "2025-12".
std::string month_label(int64_t month) {
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld", static_cast<long long>(month / 12),
                  static_cast<long long>(month % 12 + 1));
    return text;
}

// Every step from the first key's to the last's, the tallies of the days (or
// hours) that fall in it added up.
template <typename StepOf, typename LabelOf>
std::vector<LabelledTally> columns(const std::map<int64_t, Tally>& tallies, StepOf step_of,
                                   LabelOf label_of) {
    // tallies must not be empty, and step_of must not decrease as the key grows, so that first and
    // last bound every key's step.
    const int64_t first = step_of(tallies.begin()->first);
    const int64_t last = step_of(tallies.rbegin()->first);
    std::vector<LabelledTally> columns;
    // One column per step, steps without runs included, so a gap in time shows as empty columns.
    for (int64_t step = first; step <= last; ++step) {
        columns.push_back({label_of(step), {}});
    }
    for (const auto& [key, tally] : tallies) {
        columns[static_cast<size_t>(step_of(key) - first)].tally.add_all(tally);
    }
    return columns;
}

}  // namespace

void RunTimeline::take(const run_record::RunRecord& run) {
    const auto start = run_record::utc_seconds(run.start);
    const auto end = run_record::utc_seconds(run.end);
    // An undated run stays out of produced_, the tallies and the span, so the hourly rate only
    // covers dated runs.
    if (!dated(start) || !dated(end)) {
        ++undated_;
        return;
    }
    // The text is kept as read so that span() shows the time as the file writes it.
    if (!first_start_ || *start < *first_start_) {
        first_start_ = start;
        first_start_text_ = run.start;
    }
    if (!last_end_ || *end > *last_end_) {
        last_end_ = end;
        last_end_text_ = run.end;
    }
    if (run.result == run_record::Outcome::produced) {
        ++produced_;
    }
    // Runs are placed by when they ended, not when they started.
    days_[run_record::day_number(*end)].add(run.result);
    if (hourly_) {
        hours_[*end / HOUR * HOUR].add(run.result);
        // Stays hourly only while the first and last hour keys are less than MOST_HOURS_SHOWN
        // hours apart; once false, the hours are dropped and never rebuilt, which holds because
        // the spread can only grow.
        hourly_ =
            hours_.rbegin()->first - hours_.begin()->first < static_cast<int64_t>(MOST_HOURS_SHOWN) * HOUR;
        if (!hourly_) {
            hours_.clear();
        }
    }
}

uint64_t RunTimeline::undated_runs() const {
    return undated_;
}

TimeAxis RunTimeline::over_time() const {
    if (days_.empty()) {
        return {"hour the run ended (UTC)", {}};
    }
    // When hourly_ is still true, every dated run also went into hours_, so it is non-empty here.
    if (hourly_) {
        return {"hour the run ended (UTC)", columns(
                                                hours_, [](int64_t hour) { return hour / HOUR; },
                                                [](int64_t hour) { return hour_label(hour * HOUR); })};
    }
    if (days_.rbegin()->first - days_.begin()->first < static_cast<int64_t>(MOST_DAYS_SHOWN)) {
        return {"day the run ended (UTC)",
                columns(
                    days_, [](int64_t day) { return day; },
                    [](int64_t day) { return run_record::day_label(day * SECONDS_PER_DAY); })};
    }
    // Months are compared by month_index, so the spread counts calendar months, not days.
    if (month_index(days_.rbegin()->first) - month_index(days_.begin()->first) <
        static_cast<int64_t>(MOST_MONTHS_SHOWN)) {
        return {"month the run ended (UTC)", columns(days_, month_index, month_label)};
    }
    // Years are the last resort and have no column limit.
    return {"year the run ended (UTC)", columns(
                                            days_, [](int64_t day) { return civil_from_days(day).year; },
                                            [](int64_t year) { return std::to_string(year); })};
}

std::optional<std::pair<std::string, std::string>> RunTimeline::span() const {
    if (!first_start_) {
        return std::nullopt;
    }
    return std::make_pair(first_start_text_, last_end_text_);
}

std::optional<double> RunTimeline::produced_per_hour() const {
    // No rate without a dated run or when the last end is not after the first start, which would
    // divide by zero or less.
    if (!first_start_ || *last_end_ <= *first_start_) {
        return std::nullopt;
    }
    // For example, 30 drives produced between a first start and a last end 7200 s apart give 30 *
    // 3600 / 7200 = 15 per hour.
    return static_cast<double>(produced_) * HOUR / static_cast<double>(*last_end_ - *first_start_);
}

}  // namespace station_report
