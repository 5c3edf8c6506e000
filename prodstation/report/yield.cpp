/*
 * Counts run outcomes and groups those counts per drive port. Tally keeps one counter per Outcome:
 * add_all merges another tally into it, runs sums all five counters, and yield divides produced by
 * produced plus failed. PortTallies passes each RunRecord to the Tally of its drive number and
 * opens new entries until MOST_PORTS are held. After that, runs of further drive numbers are
 * pooled into one overflow tally, which labelled appends after the per-drive entries.
 */
#include "yield.h"

namespace station_report {

using run_record::Outcome;

void Tally::add(Outcome outcome) {
    switch (outcome) {
        case Outcome::produced:
            ++produced;
            break;
        case Outcome::failed:
            ++failed;
            break;
        case Outcome::timing_test_done:
            ++timing_tests;
            break;
        case Outcome::cut_short:
            ++cut_short;
            break;
        case Outcome::station_fault:
            ++station_faults;
            break;
    }
}

void Tally::add_all(const Tally& other) {
    produced += other.produced;
    failed += other.failed;
    timing_tests += other.timing_tests;
    cut_short += other.cut_short;
    station_faults += other.station_faults;
}

uint64_t Tally::runs() const {
    return produced + failed + timing_tests + cut_short + station_faults;
}

std::optional<double> Tally::yield() const {
    // Only runs with a verdict count here, so a tally of, say, 3 timing tests and nothing else
    // gives no yield instead of dividing 0 by 0.
    if (produced + failed == 0) {
        return std::nullopt;
    }
    return static_cast<double>(produced) / static_cast<double>(produced + failed);
}

void PortTallies::take(const run_record::RunRecord& run) {
    const auto port = ports_.find(run.drive);
    if (port != ports_.end()) {
        port->second.add(run.result);
    } else if (ports_.size() < MOST_PORTS) {
        ports_[run.drive].add(run.result);
    } else {
        if (!others_) {
            others_.emplace();
        }
        others_->add(run.result);
    }
}

std::vector<LabelledTally> PortTallies::labelled() const {
    std::vector<LabelledTally> ports;
    for (const auto& [drive, tally] : ports_) {
        ports.push_back({std::to_string(drive), tally});
    }
    if (others_) {
        ports.push_back({"other\nports", *others_});
    }
    return ports;
}

}  // namespace station_report
