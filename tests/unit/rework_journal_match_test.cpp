#include "host_mass_production/rework_journal_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "host_actions/initial_bb_list.h"
#include "host_actions/runtime_bb_list.h"

namespace {

// Build 1's expected banks.
constexpr uint32_t BANKS[] = {0, 1, 2, 3, 8, 9, 10, 11};

// A factory-bad block: bank, chip (0 low, 1 high), block.
using Place = std::tuple<uint32_t, uint32_t, uint16_t>;

// Every block but block zero of every chip bad with this chance, drawn
// from the seed.
std::set<Place> factory_bad(uint32_t per_mille, uint32_t seed) {
    std::mt19937 draw(seed);
    std::uniform_int_distribution<uint32_t> thousand(0, 999);
    std::set<Place> places;
    for (const uint32_t bank : BANKS) {
        for (uint32_t chip = 0; chip < 2; ++chip) {
            for (uint16_t block = 1; block < 8192; ++block) {
                if (thousand(draw) < per_mille) {
                    places.insert({bank, chip, block});
                }
            }
        }
    }
    return places;
}

void fill_lists(const std::set<Place>& places, uint8_t (*lists)[BB_LIST_BYTES]) {
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        clear_initial_bb_list(lists[bank]);
    }
    for (const auto& [bank, chip, block] : places) {
        append_initial_bb_entry(lists[bank], {block, chip == 1});
    }
}

struct Drives {
    std::unique_ptr<ReworkJournal> journal = std::make_unique<ReworkJournal>();
    uint8_t drive[BANK_POSITIONS][BB_LIST_BYTES] = {};
    BankSelection known = {};

    Drives(const std::set<Place>& journaled, const std::set<Place>& scanned,
           const std::vector<RuntimeBbEntry>& grown_in_bank_2 = {}) {
        fill_lists(journaled, journal->initial_bb_list);
        for (uint8_t* list : journal->runtime_bb_list) {
            clear_runtime_bb_list(list);
        }
        for (const RuntimeBbEntry& entry : grown_in_bank_2) {
            append_runtime_bb_entry(journal->runtime_bb_list[2], entry);
        }
        fill_lists(scanned, drive);
        for (const uint32_t bank : BANKS) {
            known[bank] = 1;
        }
    }
    BadBlockVerdict verdict() const {
        return judge_bad_blocks(compare_bad_blocks(*journal, drive, known));
    }
};

std::set<Place> without(std::set<Place> places, const std::vector<Place>& gone) {
    for (const Place& place : gone) {
        places.erase(place);
    }
    return places;
}

std::set<Place> with(std::set<Place> places, const std::vector<Place>& added) {
    places.insert(added.begin(), added.end());
    return places;
}

// The same drive rescanned, a scan that misses or finds a few, unrelated
// drives however dense their bad blocks, and drives with too few bad blocks
// to tell.
TEST(ReworkJournalMatch, ADriveIsToldByItsFactoryBadBlocks) {
    const std::set<Place> sparse = factory_bad(2, 1);  // about 262 blocks on 16 chips
    const std::set<Place> dense = factory_bad(20, 2);  // about 2600, the worst parts
    const Place first = *sparse.begin();
    const std::set<Place> four = {{0, 0, 10}, {1, 1, 20}, {8, 0, 30}, {11, 1, 40}};
    const std::set<Place> three = {{0, 0, 10}, {1, 1, 20}, {8, 0, 30}};
    std::set<Place> half_of_sparse;
    for (const Place& place : sparse) {
        if (half_of_sparse.size() * 2 < sparse.size()) {
            half_of_sparse.insert(place);
        }
    }
    const struct {
        const char* what;
        std::set<Place> journaled;
        std::set<Place> scanned;
        std::vector<RuntimeBbEntry> grown;
        BadBlockVerdict verdict;
    } cases[] = {
        {"the same blocks", sparse, sparse, {}, BadBlockVerdict::same_drive},
        {"the same dense blocks", dense, dense, {}, BadBlockVerdict::same_drive},
        {"one the scan misses", sparse, without(sparse, {first}), {}, BadBlockVerdict::same_drive},
        {"a grown bad block now scanning bad",
         sparse,
         with(sparse, {{2, 0, 4444}}),
         {{4444, CHIP_MASK_LOW, BB_TYPE_P}},
         BadBlockVerdict::same_drive},
        {"two more found",
         sparse,
         with(sparse, {{2, 0, 4444}, {3, 1, 5555}}),
         {},
         BadBlockVerdict::same_drive},
        {"many more found", half_of_sparse, sparse, {}, BadBlockVerdict::related},
        {"many missed", sparse, half_of_sparse, {}, BadBlockVerdict::related},
        {"another drive", sparse, factory_bad(2, 3), {}, BadBlockVerdict::other_drive},
        {"another drive of the worst parts", dense, factory_bad(20, 4), {}, BadBlockVerdict::other_drive},
        {"four blocks are a fingerprint", four, four, {}, BadBlockVerdict::same_drive},
        {"three are not", three, three, {}, BadBlockVerdict::inconclusive},
        {"none on either", {}, {}, {}, BadBlockVerdict::inconclusive},
        {"none on the drive, a few in the journal", {}, three, {}, BadBlockVerdict::other_drive},
    };
    for (const auto& c : cases) {
        const Drives drives(c.journaled, c.scanned, c.grown);
        EXPECT_EQ(drives.verdict(), c.verdict) << c.what;
    }
}

// Only the banks whose lists the drive still tells are compared.
TEST(ReworkJournalMatch, BanksTheDriveNoLongerTellsAreNotCompared) {
    const std::set<Place> journaled = factory_bad(2, 5);
    std::set<Place> scanned;
    for (const Place& place : journaled) {
        if (std::get<0>(place) < 8) {
            scanned.insert(place);
        }
    }
    Drives drives(journaled, scanned);
    EXPECT_EQ(drives.verdict(), BadBlockVerdict::related);
    for (const uint32_t bank : {8, 9, 10, 11}) {
        drives.known[bank] = 0;
    }
    EXPECT_EQ(drives.verdict(), BadBlockVerdict::same_drive);
    const BadBlockEvidence evidence = compare_bad_blocks(*drives.journal, drives.drive, drives.known);
    EXPECT_EQ(evidence.shared, scanned.size());
    EXPECT_EQ(evidence.missed, 0u);
    EXPECT_LT(evidence.chance, 1e-12);
}

std::vector<std::pair<uint16_t, bool>> entries(const uint8_t* list) {
    std::vector<std::pair<uint16_t, bool>> found;
    for (uint32_t i = 0; i < initial_bb_count(list); ++i) {
        found.emplace_back(initial_bb_entry(list, i).block, initial_bb_entry(list, i).high_chip);
    }
    return found;
}

// The joined list keeps every factory-bad block either knows once, and
// leaves a block the journal knows as grown bad to the runtime list: listed
// in both it would be a second entry of its pair.
TEST(ReworkJournalMatch, TheJoinedListHoldsEachBadBlockOnce) {
    uint8_t drive[BB_LIST_BYTES];
    uint8_t journal_initial[BB_LIST_BYTES];
    uint8_t journal_runtime[BB_LIST_BYTES];
    clear_initial_bb_list(drive);
    clear_initial_bb_list(journal_initial);
    clear_runtime_bb_list(journal_runtime);
    for (const InitialBbEntry entry : {InitialBbEntry{5, false}, {900, true}, {900, false}, {1200, true}}) {
        append_initial_bb_entry(drive, entry);
    }
    for (const InitialBbEntry entry : {InitialBbEntry{5, false}, {77, true}, {900, true}}) {
        append_initial_bb_entry(journal_initial, entry);
    }
    // Block 900 grew bad on the low chip and its mark now scans; block 1200
    // is grown bad on the low chip only, and the scan finds its high chip.
    append_runtime_bb_entry(journal_runtime, {900, CHIP_MASK_LOW, BB_TYPE_E});
    append_runtime_bb_entry(journal_runtime, {1200, CHIP_MASK_LOW, BB_TYPE_P});
    ASSERT_TRUE(join_initial_list(drive, journal_initial, journal_runtime));
    EXPECT_EQ(entries(drive),
              (std::vector<std::pair<uint16_t, bool>>{{5, false}, {900, true}, {1200, true}, {77, true}}));

    // A list that cannot hold them all is left as it was.
    uint8_t full[BB_LIST_BYTES];
    clear_initial_bb_list(full);
    for (uint16_t block = 1; append_initial_bb_entry(full, {block, false}); ++block) {
    }
    uint8_t no_runtime[BB_LIST_BYTES];
    clear_runtime_bb_list(no_runtime);
    EXPECT_FALSE(join_initial_list(full, journal_initial, no_runtime));
    EXPECT_EQ(initial_bb_count(full), INITIAL_BB_MAX_ENTRIES);
}

}  // namespace
