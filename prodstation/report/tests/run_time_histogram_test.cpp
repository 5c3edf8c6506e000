// The run-time histogram: round bins that hold every run once.
#include "run_time_histogram.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace station_report {
namespace {

std::vector<HistogramBin> histogram_of(const std::vector<double>& seconds, size_t most_bins) {
    RunTimes times;
    for (double s : seconds) {
        times.take(make_run(1, s < 50 ? Outcome::failed : Outcome::produced, "2026-12-11T12:01:24Z", s));
    }
    return times.bins(most_bins);
}

uint64_t runs_held(const std::vector<HistogramBin>& bins) {
    uint64_t held = 0;
    for (const HistogramBin& bin : bins) {
        held += bin.tally.runs();
    }
    return held;
}

TEST(RunTimeHistogram, RoundBinsThatHoldEveryRun) {
    struct Case {
        std::vector<double> seconds;
        size_t most_bins;
        double first_from, width;
        size_t bins;
    };
    const Case cases[] = {
        {{84.2, 83.9, 85.1, 21.0, 47.5}, 24, 20, 5, 14},
        {{84.2, 83.9, 85.1}, 24, 83, 1, 3},
        {{84.0}, 24, 84, 1, 1},
        {{0.4, 99.9}, 10, 0, 10, 10},
        {{15, 25}, 2, 10, 10, 2},
        {{1, 100}, 5, 0, 50, 3},  // 20 s bins would need a sixth for the 100 s run
    };
    for (const Case& c : cases) {
        const auto bins = histogram_of(c.seconds, c.most_bins);
        ASSERT_EQ(bins.size(), c.bins) << c.seconds.front();
        EXPECT_DOUBLE_EQ(bins.front().from, c.first_from) << c.seconds.front();
        EXPECT_DOUBLE_EQ(bins.front().to - bins.front().from, c.width) << c.seconds.front();
        EXPECT_EQ(runs_held(bins), c.seconds.size());
    }
}

// Runs from none to a year long, and so many different times that the
// steps kept grow: still at most the bins asked for, each run in the bin its
// own time falls in.
TEST(RunTimeHistogram, EveryRunInItsOwnBinWhateverTheSpread) {
    std::vector<double> seconds = {0, run_record::MOST_RUN_SECONDS};
    for (int i = 0; i < 20000; ++i) {
        seconds.push_back((842 + i * 137) / 10.0);
    }
    const auto bins = histogram_of(seconds, 24);
    ASSERT_LE(bins.size(), 24U);
    EXPECT_EQ(runs_held(bins), seconds.size());
    for (const HistogramBin& bin : bins) {
        uint64_t expected = 0;
        for (double s : seconds) {
            expected += s >= bin.from && s < bin.to ? 1 : 0;
        }
        EXPECT_EQ(bin.tally.runs(), expected) << bin.from << "-" << bin.to;
    }
}

TEST(RunTimeHistogram, SplitsEachBinByOutcome) {
    const auto bins = histogram_of({21.0, 84.2, 83.9, 85.1, 47.5}, 24);
    EXPECT_EQ(bins.front().tally.failed, 1U);
    EXPECT_EQ(bins[5].tally.failed, 1U);     // 45-50
    EXPECT_EQ(bins[12].tally.produced, 2U);  // 80-85
    EXPECT_EQ(bins[13].tally.produced, 1U);
    EXPECT_TRUE(histogram_of({}, 24).empty());
}

}  // namespace
}  // namespace station_report
