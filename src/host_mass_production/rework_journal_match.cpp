#include "host_mass_production/rework_journal_match.h"

#include <bitset>
#include <cmath>
#include <cstring>

#include "host_actions/bank_geometry.h"
#include "host_actions/initial_bb_list.h"
#include "host_actions/runtime_bb_list.h"

namespace {

// Two drives that are not one place their factory-bad blocks independently:
// on a chip where they have a and b of 8192, they share a * b / 8192 on
// average, and the count shared over all chips has a tail no heavier than a
// Poisson count's of the summed mean. A share is clear when a coincidence of
// as many has a chance below this: a line that compares every drive with a
// thousand journals, ten million drives in its life, expects 0.01 of them.
constexpr double COINCIDENCE = 1e-12;
// Some places of a die fail more often than others, so that sparse bad
// blocks are less independent than the reckoning takes them: fewer shared
// than this are never clear.
constexpr uint32_t MIN_SHARED = 4;
// What a scan of the same drive may miss (a factory mark that no longer
// reads) or find besides (blocks the drive marked bad itself): a few, and
// one in 64 of a drive with many.
constexpr uint32_t SLACK_FLOOR = 2;
constexpr uint32_t SLACK_DIVISOR = 64;

constexpr uint32_t CHIPS = 2;

// One bank's blocks, both chips: bit chip * 8192 + block.
using BankBlocks = std::bitset<CHIPS * BLOCKS_PER_CHIP>;

uint32_t place(uint32_t chip, uint32_t block) {
    return chip * BLOCKS_PER_CHIP + block;
}

// A block number no chip has names no place.
BankBlocks initial_places(const uint8_t* list) {
    BankBlocks places;
    for (uint32_t i = 0; i < initial_bb_count(list); ++i) {
        const InitialBbEntry entry = initial_bb_entry(list, i);
        if (entry.block < BLOCKS_PER_CHIP) {
            places.set(place(entry.high_chip ? 1 : 0, entry.block));
        }
    }
    return places;
}

BankBlocks runtime_places(const uint8_t* list) {
    BankBlocks places;
    for (uint32_t i = 0; i < runtime_bb_count(list); ++i) {
        const RuntimeBbEntry entry = runtime_bb_entry(list, i);
        for (uint32_t chip = 0; chip < CHIPS && entry.block < BLOCKS_PER_CHIP; ++chip) {
            if (entry.chip_mask & (1u << chip)) {
                places.set(place(chip, entry.block));
            }
        }
    }
    return places;
}

uint32_t count_on_chip(const BankBlocks& places, uint32_t chip) {
    uint32_t count = 0;
    for (uint32_t block = 0; block < BLOCKS_PER_CHIP; ++block) {
        count += places.test(place(chip, block)) ? 1 : 0;
    }
    return count;
}

// A bound on the chance that a Poisson count of mean `mean` reaches
// `shared`: its first term times the geometric sum of the later ones.
double chance_of_sharing(uint32_t shared, double mean) {
    if (shared == 0 || shared + 1 <= mean) {
        return 1.0;
    }
    const double s = shared;
    const double log_first = -mean + s * std::log(mean) - std::lgamma(s + 1);
    return std::fmin(1.0, std::exp(log_first) * (s + 1) / (s + 1 - mean));
}

uint32_t slack(uint32_t journal_blocks) {
    return SLACK_FLOOR + journal_blocks / SLACK_DIVISOR;
}

}  // namespace

BadBlockEvidence compare_bad_blocks(const ReworkJournal& journal,
                                    const uint8_t (*drive_initial_lists)[BB_LIST_BYTES],
                                    const BankSelection& known) {
    BadBlockEvidence evidence = {};
    double mean = 0;
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (!is_expected_bank(bank) || known[bank] == 0) {
            continue;
        }
        const BankBlocks journal_places = initial_places(journal.initial_bb_list[bank]);
        const BankBlocks drive_places = initial_places(drive_initial_lists[bank]);
        const BankBlocks grown = runtime_places(journal.runtime_bb_list[bank]);
        evidence.journal_blocks += static_cast<uint32_t>(journal_places.count());
        evidence.shared += static_cast<uint32_t>((journal_places & drive_places).count());
        evidence.missed += static_cast<uint32_t>((journal_places & ~drive_places).count());
        evidence.unexplained += static_cast<uint32_t>((drive_places & ~journal_places & ~grown).count());
        for (uint32_t chip = 0; chip < CHIPS; ++chip) {
            mean += static_cast<double>(count_on_chip(journal_places, chip)) *
                    count_on_chip(drive_places, chip) / BLOCKS_PER_CHIP;
        }
    }
    evidence.chance = chance_of_sharing(evidence.shared, mean);
    return evidence;
}

BadBlockVerdict judge_bad_blocks(const BadBlockEvidence& evidence) {
    const bool clear = evidence.shared >= MIN_SHARED && evidence.chance <= COINCIDENCE;
    const bool explained = evidence.missed <= slack(evidence.journal_blocks) &&
                           evidence.unexplained <= slack(evidence.journal_blocks);
    if (clear) {
        return explained ? BadBlockVerdict::same_drive : BadBlockVerdict::related;
    }
    return explained ? BadBlockVerdict::inconclusive : BadBlockVerdict::other_drive;
}

bool join_initial_list(uint8_t* drive_list, const uint8_t* journal_initial, const uint8_t* journal_runtime) {
    const BankBlocks journal_places = initial_places(journal_initial);
    const BankBlocks left_to_runtime = runtime_places(journal_runtime) & ~journal_places;
    // The bytes past the entries stay as the drive's list had them.
    uint8_t joined[BB_LIST_BYTES];
    std::memcpy(joined, drive_list, BB_LIST_BYTES);
    clear_initial_bb_list(joined);
    BankBlocks listed;
    auto add = [&](InitialBbEntry entry) {
        if (entry.block < BLOCKS_PER_CHIP) {
            const uint32_t at = place(entry.high_chip ? 1 : 0, entry.block);
            if (listed.test(at) || left_to_runtime.test(at)) {
                return true;
            }
            listed.set(at);
        }
        return append_initial_bb_entry(joined, entry);
    };
    for (uint32_t i = 0; i < initial_bb_count(drive_list); ++i) {
        if (!add(initial_bb_entry(drive_list, i))) {
            return false;
        }
    }
    for (uint32_t i = 0; i < initial_bb_count(journal_initial); ++i) {
        if (!add(initial_bb_entry(journal_initial, i))) {
            return false;
        }
    }
    std::memcpy(drive_list, joined, BB_LIST_BYTES);
    return true;
}
