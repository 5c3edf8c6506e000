// Grouping failed runs by the stage they failed in and by their reason, and
// failures and station faults per port and reason, where a worn socket or
// cable shows as one port's column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "run_record.h"

namespace station_report {

struct FailureGroup {
    std::string label;
    uint64_t count = 0;
    std::string example;  // the first reason in the group as the tool printed it
};

// Reasons kept apart, however many a damaged file holds; the rest are
// counted as other reasons.
inline constexpr size_t MOST_REASONS_KEPT = 1000;
// A reason or its example longer than this is cut.
inline constexpr size_t MOST_REASON_CHARS = 300;

// The first "ERROR: " line without its prefix, every word that holds a digit
// (a block, a value) masked as "#" so that like failures group; the bank it
// names is kept ("bank 9=B2"), so that a bank position that fails stands out.
std::string failure_reason(const run_record::RunRecord& run);
std::string mask_numbers(std::string_view text);

// Failures and station faults per drive port (columns) and reason (rows).
struct PortReasonGrid {
    std::vector<std::string> ports;             // drive numbers in order
    std::vector<std::string> reasons;           // most frequent first; a station fault's says so
    std::vector<std::vector<uint64_t>> counts;  // [reason][port]
};

class FailureCounts {
  public:
    // Takes failed runs and station faults; other runs are passed over.
    void take(const run_record::RunRecord& run);

    uint64_t failed() const;

    // The four stages in run order, each present even without failures, then
    // a group for failures without a stage if there are any.
    std::vector<FailureGroup> by_stage() const;

    // Failed runs, most frequent first; beyond most_shown groups the rest
    // become one group.
    std::vector<FailureGroup> by_reason(size_t most_shown) const;

    // At most most_reasons rows, the rest in one row of other reasons.
    PortReasonGrid per_port_and_reason(size_t most_reasons) const;

  private:
    struct Reason {
        FailureGroup group;
        bool station_fault = false;
    };

    size_t reason_index(const run_record::RunRecord& run);

    std::array<FailureGroup, run_record::STAGE_NAMES.size()> stages_;
    FailureGroup no_stage_{"(no stage)", 0, ""};
    std::vector<Reason> reasons_;  // in the order first seen
    std::unordered_map<std::string, size_t> reason_of_label_;
    Reason other_reasons_;
    // By port, then by reason index (SIZE_MAX: other reasons).
    std::map<int, std::map<size_t, uint64_t>> per_port_;
    uint64_t failed_ = 0;
};

}  // namespace station_report
