/*
 * Produces the one-line human summary of a drive run. It gives the outcome name, the failed stage
 * if any and the elapsed time. For a failed run it adds the first console error, and it appends
 * any note about the run missing from the results file.
 */
#include "run_summary.h"

#include <cstdio>

namespace station {

std::string elapsed_text(std::chrono::steady_clock::duration elapsed) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    // Under an hour the time shows as minutes and seconds, so 754 s is 12:34. From an hour on,
    // hours lead: 3725 s is 1:02:05.
    if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    }
    return text;
}

std::string run_summary(const DriveRun& run) {
    const Outcome result = run_result(run);
    std::string text = outcome_name(result);
    const std::string stage = failed_stage(run);
    if (!stage.empty()) {
        text += " in " + stage;
    }
    text += " after " + elapsed_text(run.ended - run.started);
    if (result == Outcome::failed && !run.console.errors.empty()) {
        text += ": " + run.console.errors.front();
    }
    if (!run.unrecorded.empty()) {
        text += "; " + run.unrecorded;
    }
    return text;
}

}  // namespace station
