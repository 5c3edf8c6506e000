/*
 * Helpers for the rework tests, run against the simulated drive. produce_and_age creates a drive,
 * produces it once, records its stamped serial, then ages it with a fixed seed so every test gets
 * the same grown bad blocks. changed_scan and erase_what_the_rework_left reshape a drive after an
 * interrupted rework. what_was_lost then judges the later production against the recorded serial,
 * including every grown bad block's place in its bank's runtime list.
 */
#include "rework_checks.h"

#include "complete_run_checks.h"
#include "little_endian.h"
#include "model/block_zero_formats.h"
#include "model/field_use.h"
#include "model/verdict.h"

namespace e2e_rework {

namespace {

constexpr uint32_t RUNTIME_LIST_PAGE = 3;
constexpr uint64_t AGEING_SEED = 17;

// Page layout as read here: magic word at offset 0, entry count at 12, 4-byte entries from 16,
// each with the block in the low 16 bits and a chip mask above. Example: a grown block 300 on chip
// 1 matches entry 0x0002012C.
bool runtime_list_names(const sim::Drive& drive, const sim::Fault& grown) {
    uint8_t page[sim::BANK_PAGE_BYTES];
    sim::stored_bank_page(drive, static_cast<uint32_t>(grown.bank), 0, RUNTIME_LIST_PAGE, page);
    if (load_le32(page) != sim::RUNTIME_LIST_MAGIC_0) {
        return false;
    }
    const uint32_t chip_bit = 1u << grown.chip;
    // The count is capped at what fits in the page, so a count larger than the page stops the loop
    // at the page's end.
    for (uint32_t i = 0; i < load_le32(page + 12) && i < (sim::BANK_PAGE_BYTES - 16) / 4; ++i) {
        const uint32_t entry = load_le32(page + 16 + 4 * i);
        if ((entry & 0xFFFF) == static_cast<uint32_t>(grown.block) && ((entry >> 16) & chip_bit) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string drive_with_factory_bad_blocks(uint32_t build, uint32_t seed) {
    return e2e_run::scenario(
        build, ", \"bad_block_density\": {\"per_mille\": 2, \"seed\": " + std::to_string(seed) + "}");
}

// The drive is reloaded from its file after the run, aged, and saved back. The next run sees the
// aged drive. When ageing fails, that message is appended to any text already in error.
bool produce_and_age(const e2e::Station& station, const std::string& scenario, uint32_t grown_bad_blocks,
                     AgedDrive* aged, std::string* error) {
    if (!e2e::create_drive(station, scenario, error)) {
        return false;
    }
    const e2e::RunResult produced = e2e::run(station, {"1"});
    if (produced.exit_code != 0 || !produced.drive) {
        *error = "the first production failed:\n" + produced.out;
        return false;
    }
    aged->serial = e2e_run::stamp_serial(*produced.drive);
    std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), error);
    if (!drive || !sim::age_in_field(*drive, grown_bad_blocks, AGEING_SEED, &aged->log)) {
        *error += "the drive could not be aged";
        return false;
    }
    return sim::save_drive(*drive, e2e::drive_file(station), error);
}

bool is_grown_bad_block(const sim::Fault& fault) {
    // Block zero is left out: the tests inject erase failures there to interrupt a rework.
    return fault.kind == sim::FaultKind::erase_fail && fault.block > 0;
}

// Returns at most two faults. Without any grown bad block, both are scan_misses_bad faults, taken
// from the first two banks that have a factory-bad low-chip block.
std::vector<sim::Fault> changed_scan(const sim::Drive& drive) {
    std::vector<sim::Fault> faults;
    for (const sim::Fault& fault : drive.faults) {
        if (is_grown_bad_block(fault)) {
            faults.push_back({.kind = sim::FaultKind::scan_reports_bad,
                              .bank = fault.bank,
                              .chip = fault.chip,
                              .block = fault.block});
            break;
        }
    }
    // The inner break only leaves the block loop; the size check here ends the bank loop.
    for (uint32_t bank = 0; bank < sim::BANK_POSITIONS && faults.size() < 2; ++bank) {
        for (uint32_t block = 1; drive.banks[bank].present && block < sim::BLOCKS_PER_CHIP; ++block) {
            if (drive.banks[bank].chips[sim::LOW].blocks[block].factory_bad) {
                faults.push_back({.kind = sim::FaultKind::scan_misses_bad,
                                  .bank = static_cast<int32_t>(bank),
                                  .chip = sim::LOW,
                                  .block = static_cast<int32_t>(block)});
                break;
            }
        }
    }
    return faults;
}

void erase_what_the_rework_left(sim::Drive& drive) {
    for (uint32_t bank = 0; bank < sim::BANK_POSITIONS; ++bank) {
        for (uint32_t chip = 0; drive.banks[bank].present && chip < 2; ++chip) {
            // Factory-bad blocks are skipped and stay as they were.
            for (const uint32_t block : {0u, sim::BLOCKS_PER_CHIP - 1}) {
                if (!drive.banks[bank].chips[chip].blocks[block].factory_bad) {
                    sim::erase_chip_block(drive, bank, chip, block);
                }
            }
        }
    }
}

// One line is added for each thing lost, so an empty result means nothing was lost.
std::string what_was_lost(const sim::Drive& drive, const AgedDrive& aged) {
    std::string lost;
    if (drive.boot_verdict != sim::WOULD_BOOT) {
        lost += "the drive would not boot: " + drive.boot_verdict + "\n";
    }
    if (e2e_run::stamp_serial(drive) != aged.serial) {
        lost += "serial " + e2e_run::stamp_serial(drive) + " in place of " + aged.serial + "\n";
    }
    for (const sim::Fault& fault : drive.faults) {
        if (is_grown_bad_block(fault) && !runtime_list_names(drive, fault)) {
            lost += "grown bad block " + std::to_string(fault.block) + " of bank " +
                    std::to_string(fault.bank) + " chip " + std::to_string(fault.chip) +
                    " is not in the runtime list\n";
        }
    }
    return lost;
}

}  // namespace e2e_rework
