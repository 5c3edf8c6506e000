// Counting outcomes: the whole session and per drive port.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_record.h"

namespace station_report {

struct Tally {
    uint64_t produced = 0;
    uint64_t failed = 0;
    uint64_t timing_tests = 0;
    uint64_t cut_short = 0;
    uint64_t station_faults = 0;

    void add(run_record::Outcome outcome);
    void add_all(const Tally& other);
    uint64_t runs() const;
    // Produced among produced and failed: a timing test, a run cut short and
    // a station fault say nothing about the drive. Nothing when no drive got
    // a verdict.
    std::optional<double> yield() const;
};

struct LabelledTally {
    std::string label;  // lines separated by '\n'
    Tally tally;
};

// Ports beyond the most a chart can show, however many a damaged file names.
inline constexpr size_t MOST_PORTS = 256;

// The runs of each drive port. Runs of ports beyond MOST_PORTS are counted
// together.
class PortTallies {
  public:
    void take(const run_record::RunRecord& run);

    // One entry per drive number that ran, in drive-number order, then "other
    // ports" if any were counted together.
    std::vector<LabelledTally> labelled() const;

  private:
    std::map<int, Tally> ports_;
    std::optional<Tally> others_;
};

}  // namespace station_report
