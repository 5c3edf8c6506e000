#include "run_time_histogram.h"

#include <algorithm>
#include <cmath>

#include "nice_step.h"

namespace station_report {

namespace {

// Distinct steps kept before they are made ten times as long.
constexpr size_t MOST_STEPS_KEPT = 4096;

// A time as the station writes it, a whole number of tenths; the small
// addend keeps 84.2 from becoming 841.99... tenths.
int64_t tenths(double seconds) {
    return static_cast<int64_t>(std::floor(seconds * 10 + 1e-6));
}

}  // namespace

void RunTimes::take(const run_record::RunRecord& run) {
    const int64_t time = tenths(run.seconds);
    shortest_ = std::min(shortest_, time);
    longest_ = std::max(longest_, time);
    steps_[time / step_tenths_].add(run.result);
    if (steps_.size() > MOST_STEPS_KEPT) {
        std::map<int64_t, Tally> longer;
        for (const auto& [step, tally] : steps_) {
            longer[step / 10].add_all(tally);
        }
        steps_ = std::move(longer);
        step_tenths_ *= 10;
    }
}

std::vector<HistogramBin> RunTimes::bins(size_t most_bins) const {
    if (steps_.empty()) {
        return {};
    }
    const auto most = static_cast<int64_t>(most_bins);
    const double range = static_cast<double>(longest_ - shortest_) / 10;
    double width_seconds = nice_step(std::max(range / static_cast<double>(most_bins), 1.0));
    int64_t width = 0;
    int64_t start = 0;
    // A width below the kept steps could split one; rounding the start down
    // can push the longest run one bin too far.
    for (;; width_seconds = nice_step(width_seconds * 1.5)) {
        width = std::max<int64_t>(std::llround(width_seconds * 10), step_tenths_);
        start = shortest_ / width * width;
        if ((longest_ - start) / width < most) {
            break;
        }
    }
    const size_t count = static_cast<size_t>((longest_ - start) / width) + 1;
    std::vector<HistogramBin> bins;
    for (size_t i = 0; i < count; ++i) {
        const auto from = start + static_cast<int64_t>(i) * width;
        bins.push_back({static_cast<double>(from) / 10, static_cast<double>(from + width) / 10, {}});
    }
    for (const auto& [step, tally] : steps_) {
        const int64_t bin = (std::max(step * step_tenths_, start) - start) / width;
        bins[static_cast<size_t>(std::min<int64_t>(bin, static_cast<int64_t>(count) - 1))].tally.add_all(
            tally);
    }
    return bins;
}

}  // namespace station_report
