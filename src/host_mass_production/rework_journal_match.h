// Whether a rework journal is the journal of the drive at hand, told by the
// factory-bad blocks both name. A drive's factory-bad blocks lie where its
// chips were flawed when made: 8192 blocks per chip make the places of even a
// few of them a fingerprint, once the blocks two unrelated drives share by
// chance are reckoned with.
#pragma once

#include <cstdint>

#include "host_actions/bank_selection.h"
#include "host_mass_production/rework_journal_format.h"

// Counted per (bank, chip, block) over the banks whose initial list the drive
// tells (its scan, or the scan list it still holds).
struct BadBlockEvidence {
    uint32_t journal_blocks;  // the journal's factory-bad blocks
    uint32_t shared;          // of them, those the drive's lists name too
    uint32_t missed;          // of them, those the drive's lists do not name
    uint32_t unexplained;     // the drive's that the journal names neither factory- nor grown-bad
    double chance;            // that a drive not the journal's shares as many: at most this
};

BadBlockEvidence compare_bad_blocks(const ReworkJournal& journal,
                                    const uint8_t (*drive_initial_lists)[BB_LIST_BYTES],
                                    const BankSelection& known);

enum class BadBlockVerdict {
    same_drive,    // a clear part shared, and nothing more missed or found than a scan explains
    related,       // a clear part shared, but more missed or found than that
    inconclusive,  // too few shared to tell, and nothing that tells against it
    other_drive,   // too few shared, and more missed or found than a scan explains
};

BadBlockVerdict judge_bad_blocks(const BadBlockEvidence& evidence);

// The initial list of a bank the drive tells, joined with the journal's:
// the journal's factory-bad blocks the drive's list misses are added, and a
// block the drive's list names that the journal knows as grown bad on that
// chip is left to the runtime list, so that no pair is listed twice for it.
// False, with the list unchanged, when the joined list does not fit.
bool join_initial_list(uint8_t* drive_list, const uint8_t* journal_initial, const uint8_t* journal_runtime);
