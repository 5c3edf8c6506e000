/*
 * Looks up a drive's injected faults and maps fault kinds to and from their text names.
 * fault_fires walks drive.faults in order and returns the first fault of the asked kind whose
 * command threshold is reached, whose firing limit is not used up and whose site fields match,
 * counting the firing in that fault. transfer_fault_fires does the same for link transfer
 * failures, keyed by the number of the transfer about to happen instead of a site. Both name
 * lookups walk the single KIND_NAMES table.
 */
#include <cstring>

#include "model/drive.h"

namespace sim {

namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};

constexpr KindName KIND_NAMES[] = {
    {FaultKind::link_write_fail, "link_write_fail"},
    {FaultKind::link_read_fail, "link_read_fail"},
    {FaultKind::blank_check_hang, "blank_check_hang"},
    {FaultKind::erase_fail, "erase_fail"},
    {FaultKind::program_fail, "program_fail"},
    {FaultKind::read_differs, "read_differs"},
    {FaultKind::read_uncorrectable, "read_uncorrectable"},
    {FaultKind::scan_no_chip_bits, "scan_no_chip_bits"},
    {FaultKind::scan_no_terminator, "scan_no_terminator"},
    {FaultKind::scan_unexpected_bank, "scan_unexpected_bank"},
    {FaultKind::scan_extra_bad, "scan_extra_bad"},
    {FaultKind::program_no_magic, "program_no_magic"},
    {FaultKind::program_bad_state, "program_bad_state"},
    {FaultKind::program_errors, "program_errors"},
    {FaultKind::program_finds_bad, "program_finds_bad"},
    {FaultKind::timing_errors, "timing_errors"},
    {FaultKind::link_read_differs, "link_read_differs"},
    {FaultKind::reopen_fail, "reopen_fail"},
    {FaultKind::program_hangs, "program_hangs"},
    {FaultKind::link_transfer_fail, "link_transfer_fail"},
    {FaultKind::reopen_other_disk, "reopen_other_disk"},
    {FaultKind::scan_reports_bad, "scan_reports_bad"},
    {FaultKind::scan_misses_bad, "scan_misses_bad"},
};

// ANY on either side acts as a wildcard: a fault with bank ANY matches every bank, and a site that
// leaves a field ANY matches a fault naming any value there.
bool matches(int64_t wanted, int64_t here) {
    return wanted == ANY || here == ANY || wanted == here;
}

}  // namespace

const Fault* fault_fires(Drive& drive, FaultKind kind, const FaultSite& site) {
    for (Fault& fault : drive.faults) {
        // A times of 0 means no limit; with after 10 and times 2 the fault can fire only once the
        // command count reaches 10, and then at most twice.
        if (fault.kind != kind || drive.counters.commands < fault.after ||
            (fault.times != 0 && fault.fired >= fault.times)) {
            continue;
        }
        if (matches(fault.bank, site.bank) && matches(fault.chip, site.chip) &&
            matches(fault.block, site.block) && matches(fault.page, site.page) &&
            matches(fault.sector, site.sector)) {
            // The firing is counted before returning, so a caller that asks again sees the limit
            // move closer.
            ++fault.fired;
            return &fault;
        }
    }
    return nullptr;
}

bool transfer_fault_fires(Drive& drive) {
    // Before the run is counted the coming transfer is the first; otherwise it is one past those
    // counted, so a value of 5 fails the fifth transfer and each later one until times is reached.
    const uint64_t transfer = drive.power.run_counted ? drive.last_run.transfers + 1 : 1;
    for (Fault& fault : drive.faults) {
        if (fault.kind == FaultKind::link_transfer_fail && transfer >= fault.value &&
            (fault.times == 0 || fault.fired < fault.times)) {
            ++fault.fired;
            return true;
        }
    }
    return false;
}

const char* fault_kind_name(FaultKind kind) {
    for (const KindName& entry : KIND_NAMES) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // A kind left out of the table gets "unknown".
    return "unknown";
}

// The kind is written only on a match; on false it keeps what the caller put there.
bool fault_kind_from_name(std::string_view name, FaultKind* kind) {
    for (const KindName& entry : KIND_NAMES) {
        if (name == entry.name) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

}  // namespace sim
