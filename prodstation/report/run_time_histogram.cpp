#include "run_time_histogram.h"

#include <algorithm>
#include <cmath>

#include "nice_step.h"

namespace station_report {

namespace {

// The bin of a run `offset` seconds after the first bin's start, the last of
// `count` for any beyond it or that the arithmetic cannot place (times at
// the ends of the double range make the width infinite and the start NaN).
size_t bin_at(double offset, double width, size_t count) {
    const double bin = std::floor(offset / width);
    return bin >= 0 && bin < static_cast<double>(count) ? static_cast<size_t>(bin) : count - 1;
}

}  // namespace

std::vector<HistogramBin> run_time_histogram(const std::vector<RunRecord>& runs, size_t most_bins) {
    if (runs.empty()) {
        return {};
    }
    const auto [shortest, longest] =
        std::minmax_element(runs.begin(), runs.end(),
                            [](const RunRecord& a, const RunRecord& b) { return a.seconds < b.seconds; });
    const double range = longest->seconds - shortest->seconds;
    double width = nice_step(std::max(range / static_cast<double>(most_bins), 1.0));
    double start = std::floor(shortest->seconds / width) * width;
    // Rounding the start down can push the longest run one bin too far.
    while (std::floor((longest->seconds - start) / width) >= static_cast<double>(most_bins)) {
        width = nice_step(width * 1.5);
        start = std::floor(shortest->seconds / width) * width;
    }
    const size_t count = bin_at(longest->seconds - start, width, most_bins) + 1;
    std::vector<HistogramBin> bins;
    for (size_t i = 0; i < count; ++i) {
        bins.push_back(
            {start + static_cast<double>(i) * width, start + static_cast<double>(i + 1) * width, {}});
    }
    for (const RunRecord& run : runs) {
        bins[bin_at(run.seconds - start, width, count)].tally.add(run.result);
    }
    return bins;
}

}  // namespace station_report
