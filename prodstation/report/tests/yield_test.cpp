// Counting outcomes per port and over time, and what the yield counts.
#include "yield.h"

#include <gtest/gtest.h>

#include "report_fixture.h"
#include "run_timeline.h"

namespace station_report {
namespace {

// The timeline as report_data gathers it, with the runs taken in the order given.
RunTimeline timeline_of(const std::vector<RunRecord>& runs) {
    return report_data(runs).timeline;
}

TEST(Yield, CountsOnlyDrivesThatGotAVerdict) {
    Tally tally;
    // With no runs the yield is an empty optional, not zero.
    EXPECT_FALSE(tally.yield());
    for (Outcome outcome : {Outcome::timing_test_done, Outcome::cut_short, Outcome::station_fault}) {
        tally.add(outcome);
    }
    EXPECT_FALSE(tally.yield()) << "a timing test, a cut-short run or a station fault is no verdict";
    for (Outcome outcome :
         {Outcome::produced, Outcome::produced, Outcome::produced, Outcome::failed, Outcome::station_fault}) {
        tally.add(outcome);
    }
    // All eight adds count as runs. The yield is produced over produced plus failed, 3 / (3 + 1) =
    // 0.75, leaving out the timing test, the cut-short run and both station faults.
    EXPECT_EQ(tally.runs(), 8U);
    EXPECT_EQ(tally.station_faults, 2U);
    EXPECT_DOUBLE_EQ(*tally.yield(), 0.75);
}

TEST(Yield, PerPortInDriveNumberOrder) {
    // The drives come out of order. The labels follow the numbers, so 10 comes after 3, not before
    // 2 as text would sort.
    const std::vector<RunRecord> runs = {make_run(10, Outcome::produced),    make_run(2, Outcome::failed),
                                         make_run(10, Outcome::failed),      make_run(2, Outcome::produced),
                                         make_run(10, Outcome::produced),    make_run(3, Outcome::cut_short),
                                         make_run(3, Outcome::station_fault)};
    const auto ports = report_data(runs).ports.labelled();
    ASSERT_EQ(ports.size(), 3U);
    struct Expected {
        const char* label;
        uint64_t produced, failed, cut_short, station_faults;
    };
    const Expected expected[] = {{"2", 1, 1, 0, 0}, {"3", 0, 0, 1, 1}, {"10", 2, 1, 0, 0}};
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].label, expected[i].label);
        EXPECT_EQ(ports[i].tally.produced, expected[i].produced) << expected[i].label;
        EXPECT_EQ(ports[i].tally.failed, expected[i].failed) << expected[i].label;
        EXPECT_EQ(ports[i].tally.cut_short, expected[i].cut_short) << expected[i].label;
        EXPECT_EQ(ports[i].tally.station_faults, expected[i].station_faults) << expected[i].label;
    }
}

// However many drive numbers a damaged file names, the chart has room for
// them: the ports beyond the most shown are counted together.
TEST(Yield, PortsBeyondTheMostShownCountTogether) {
    PortTallies ports;
    // Drives 0 to MOST_PORTS+99 appear once each, and drive 0 a second time with a failure. This
    // gives MOST_PORTS rows plus one other-ports row holding the remaining 100 produced runs, and
    // drive 0's row holds its two runs.
    for (size_t drive = 0; drive < MOST_PORTS + 100; ++drive) {
        ports.take(make_run(static_cast<int>(drive), Outcome::produced));
    }
    ports.take(make_run(0, Outcome::failed));
    const auto labelled = ports.labelled();
    ASSERT_EQ(labelled.size(), MOST_PORTS + 1);
    EXPECT_EQ(labelled.front().tally.runs(), 2U);
    EXPECT_EQ(labelled.back().label, "other\nports");
    EXPECT_EQ(labelled.back().tally.produced, 100U);
}

TEST(Yield, HourlyByEndTimeWithEmptyHoursKept) {
    // The ends, given out of order, span 22:00 to 01:10 the next day, which makes four hourly
    // columns. 22:59:59 shares the 22:00 hour with 22:00:00, 23:59:59 stands alone in 23:00, and
    // the empty 00:00 hour is kept.
    const TimeAxis hours = timeline_of({make_run(1, Outcome::produced, "2026-12-11T23:59:59Z"),
                                        make_run(1, Outcome::failed, "2026-12-11T22:00:00Z"),
                                        make_run(2, Outcome::produced, "2026-12-12T01:10:00Z"),
                                        make_run(2, Outcome::produced, "2026-12-11T22:59:59Z")})
                               .over_time();
    EXPECT_EQ(hours.title, "hour the run ended (UTC)");
    ASSERT_EQ(hours.columns.size(), 4U);
    EXPECT_EQ(hours.columns[0].label, "22:00\n2026-12-11");
    EXPECT_EQ(hours.columns[0].tally.produced, 1U);
    EXPECT_EQ(hours.columns[0].tally.failed, 1U);
    EXPECT_EQ(hours.columns[1].tally.runs(), 1U);
    EXPECT_EQ(hours.columns[2].label, "00:00\n2026-12-12");
    EXPECT_EQ(hours.columns[2].tally.runs(), 0U);
    EXPECT_EQ(hours.columns[3].label, "01:00\n2026-12-12");
    EXPECT_EQ(hours.columns[3].tally.produced, 1U);
}

// Whatever span the runs cover, the chart has few columns: days, months,
// years, every one from the first to the last.
TEST(Yield, LongerSpansInDaysMonthsAndYears) {
    struct Case {
        std::vector<std::string> ends;
        const char* title;
        size_t columns;
        const char* first;
        const char* last;
    };
    // 28 December to 2 January is 6 days counted from the first to the last, January to December
    // is 12 months, and 2020 to 2099 is 80 years. The last case's ends lie just inside the range
    // of dates the report places in time.
    const Case cases[] = {
        {{"2026-12-28T08:00:00Z", "2027-01-02T17:00:00Z", "2027-01-02T09:00:00Z"},
         "day the run ended (UTC)",
         6,
         "2026-12-28",
         "2027-01-02"},
        {{"2026-01-31T08:00:00Z", "2026-12-01T00:00:00Z"},
         "month the run ended (UTC)",
         12,
         "2026-01",
         "2026-12"},
        {{"2020-01-01T00:00:00Z", "2099-12-31T23:59:59Z"}, "year the run ended (UTC)", 80, "2020", "2099"},
    };
    for (const Case& c : cases) {
        std::vector<RunRecord> runs;
        for (const std::string& end : c.ends) {
            runs.push_back(make_run(1, Outcome::produced, end));
            // Each run starts when it ends, so make_run's default start does not widen the span.
            runs.back().start = end;
        }
        const TimeAxis axis = timeline_of(runs).over_time();
        EXPECT_EQ(axis.title, c.title);
        ASSERT_EQ(axis.columns.size(), c.columns) << c.title;
        EXPECT_EQ(axis.columns.front().label, c.first);
        EXPECT_EQ(axis.columns.back().label, c.last);
        uint64_t runs_shown = 0;
        for (const LabelledTally& column : axis.columns) {
            runs_shown += column.tally.runs();
        }
        EXPECT_EQ(runs_shown, c.ends.size()) << c.title;
    }
}

// A station clock reset to 1970 or set to 9999 dates a real run wrongly: the
// run counts, its time is left out, and the chart keeps the hours of the
// rest.
TEST(Yield, RunsDatedByAWrongClockCountButAreNotPlacedInTime) {
    std::vector<RunRecord> runs = {make_run(1, Outcome::produced, "2026-12-11T12:01:24Z"),
                                   make_run(2, Outcome::produced, "1970-01-01T00:01:30Z"),
                                   make_run(3, Outcome::failed, "9999-12-31T23:59:59Z"),
                                   make_run(4, Outcome::produced, "0000-01-01T00:00:00Z")};
    // The 9999 run keeps make_run's start of 2026-12-11T12:00:00Z yet is still counted as undated,
    // so an impossible end alone is enough.
    runs[1].start = "1970-01-01T00:00:00Z";
    runs[3].start = "0000-01-01T00:00:00Z";
    const ReportData data = report_data(runs);
    // All four runs count, but three have no place in time.
    EXPECT_EQ(data.tally.runs(), 4U);
    EXPECT_EQ(data.timeline.undated_runs(), 3U);
    const TimeAxis axis = data.timeline.over_time();
    ASSERT_EQ(axis.columns.size(), 1U);
    EXPECT_EQ(axis.columns[0].label, "12:00\n2026-12-11");
    // The span is the good run's start and end alone.
    EXPECT_EQ(data.timeline.span(),
              std::make_pair(std::string("2026-12-11T12:00:00Z"), std::string("2026-12-11T12:01:24Z")));
    // A wrong-clock run on its own leaves the chart with no columns.
    EXPECT_TRUE(report_data({runs[1]}).timeline.over_time().columns.empty());
}

TEST(Yield, ProducedPerHourOverTheWholeSession) {
    std::vector<RunRecord> runs = {make_run(1, Outcome::produced, "2026-12-11T12:30:00Z"),
                                   make_run(2, Outcome::produced, "2026-12-11T14:00:00Z"),
                                   make_run(3, Outcome::failed, "2026-12-11T13:00:00Z")};
    // From the earliest start to the latest end, 14:00, is two hours, so 2 produced runs give 1.0
    // per hour; the failed run is not counted.
    EXPECT_DOUBLE_EQ(*timeline_of(runs).produced_per_hour(), 1.0);  // runs start at 12:00
    // With no runs there is no span, so the rate is an empty optional.
    EXPECT_FALSE(timeline_of({}).produced_per_hour());
}

}  // namespace
}  // namespace station_report
