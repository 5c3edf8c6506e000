// When the runs ended: their count over time, the span of the session and the
// drives produced per hour.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_record.h"
#include "yield.h"

namespace station_report {

// Runs are placed in time only when they are dated within these years: a
// station whose clock was reset dates its runs 1970 or 2000, one set far
// ahead 9999. Such a run still counts; its time is not shown.
inline constexpr int64_t EARLIEST_DATED_RUN = 1'577'836'800;  // 2020-01-01
inline constexpr int64_t LATEST_DATED_RUN = 4'102'444'800;    // 2100-01-01, not included

// Columns of the time chart: hours up to two days, then days, months, years.
inline constexpr size_t MOST_HOURS_SHOWN = 48;
inline constexpr size_t MOST_DAYS_SHOWN = 62;
inline constexpr size_t MOST_MONTHS_SHOWN = 62;

struct TimeAxis {
    std::string title;                   // "hour the run ended (UTC)"
    std::vector<LabelledTally> columns;  // every hour (day...) from the first to the last, empty ones too
};

class RunTimeline {
  public:
    void take(const run_record::RunRecord& run);

    // Runs whose start or end lies outside the dated years.
    uint64_t undated_runs() const;

    // By the time the runs ended, in the finest step that spans them in few
    // enough columns. No columns when no run is dated.
    TimeAxis over_time() const;

    // The first start and the last end as the file writes them.
    std::optional<std::pair<std::string, std::string>> span() const;

    // Drives produced per hour from the first start to the last end.
    std::optional<double> produced_per_hour() const;

  private:
    std::map<int64_t, Tally> hours_;  // by the hour's first second, while they span two days at most
    bool hourly_ = true;
    std::map<int64_t, Tally> days_;  // by day number
    std::optional<int64_t> first_start_, last_end_;
    std::string first_start_text_, last_end_text_;
    uint64_t produced_ = 0;
    uint64_t undated_ = 0;
};

}  // namespace station_report
