// Shared by the end-to-end tests of reworks: a produced drive back from the
// field, and what a later production must have kept of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace e2e_rework {

// A drive of the build with factory-bad blocks on every bank, so that a
// rescan tells it from other drives.
std::string drive_with_factory_bad_blocks(uint32_t build, uint32_t seed);

struct AgedDrive {
    std::string serial;  // as the first production's stamp holds it
    std::string log;     // the grown bad blocks, one line each
};

// Produces a new drive of the scenario on the station and ages it by
// `grown_bad_blocks`; false with a message when either fails.
bool produce_and_age(const e2e::Station& station, const std::string& scenario, uint32_t grown_bad_blocks,
                     AgedDrive* aged, std::string* error);

// The faults that ageing left for the grown bad blocks: their erases fail.
bool is_grown_bad_block(const sim::Fault& fault);

// The scan of a run after an interrupted rework, changed as a later scan
// commonly is: the first grown bad block's mark now scans bad on its chip,
// and the first factory-bad block's mark no longer scans.
std::vector<sim::Fault> changed_scan(const sim::Drive& drive);

// Blocks 0 and 8191 of every bank erased, both chips: every bank blank, as an
// interruption between the erase of block zero and the new initial lists
// leaves a reworked drive whose grown bad blocks hold no data.
void erase_what_the_rework_left(sim::Drive& drive);

// Empty when the drive would boot, its stamp holds the serial and every
// grown bad block (the drive's erase_fail faults) is in its bank's runtime
// list on block-zero page 3; else what is missing.
std::string what_was_lost(const sim::Drive& drive, const AgedDrive& aged);

}  // namespace e2e_rework
