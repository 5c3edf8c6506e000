/*
 * Counts finished runs into a Tally and renders the session tally as a status line. The line gives
 * yield and drives per hour, plus timing-test and cut-short counts only when they are nonzero.
 */
#include "tally.h"

#include <cstdio>

namespace station {

void count_run(Tally* tally, const DriveRun& run) {
    tally->add(run_result(run));
}

std::string tally_text(const Tally& tally, std::chrono::steady_clock::duration session) {
    // A tally with no verdicts yet shows a yield of 0.0% rather than nothing.
    const double yield = 100.0 * tally.yield().value_or(0);
    const double hours = std::chrono::duration<double>(session).count() / 3600;
    // Drives per hour is produced runs over elapsed hours, so 30 produced in 1800 s gives 60.0. A
    // zero-length session gives 0 instead of dividing by zero.
    const double per_hour = hours <= 0 ? 0 : tally.produced / hours;
    char text[160];
    std::snprintf(text, sizeof text, "produced %llu, failed %llu, yield %.1f%%, %.1f drives per hour",
                  static_cast<unsigned long long>(tally.produced),
                  static_cast<unsigned long long>(tally.failed), yield, per_hour);
    std::string line = text;
    if (tally.timing_tests > 0) {
        line += ", timing tests done " + std::to_string(tally.timing_tests);
    }
    if (tally.cut_short > 0) {
        line += ", cut short " + std::to_string(tally.cut_short);
    }
    return line;
}

}  // namespace station
