// Grouping failures: like failures group whatever block or value they name,
// the bank stays, and a port that keeps failing stands out.
#include "failures.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace station_report {
namespace {

// A failed run on port drive with the given stage and error lines.
RunRecord failure(const std::string& stage, const std::vector<std::string>& errors, int drive = 1) {
    RunRecord run = make_run(drive, Outcome::failed);
    run.stage = stage;
    run.errors = errors;
    return run;
}

FailureCounts counts_of(const std::vector<RunRecord>& runs) {
    FailureCounts counts;
    for (const RunRecord& run : runs) {
        counts.take(run);
    }
    return counts;
}

TEST(Failures, MasksEveryWordThatHoldsADigitButTheBank) {
    // Each word holding a digit becomes '#', whole words like "bad3.bin" included, except the bank
    // right after "bank"; "bank: 7" shows the colon breaks that exception.
    const std::pair<const char*, const char*> cases[] = {
        {"too many bad blocks in bank 5=B1", "too many bad blocks in bank 5=B1"},
        {"bad block 4711 of unknown type 3 in bank 9=B2", "bad block # of unknown type # in bank 9=B2"},
        {"Bank 05(B1) erase failure at 12", "Bank 05(B1) erase failure at #"},
        {"bank configuration error (must be 00FF)", "bank configuration error (must be #)"},
        {"SDRAM size is different from set value (64 MB)", "SDRAM size is different from set value (# MB)"},
        {"erase failure, pblk_offset = 0, real_pblk_offset = 12",
         "erase failure, pblk_offset = #, real_pblk_offset = #"},
        {"see good.bin and bad3.bin", "see good.bin and #"},
        {"12 bad blocks = 0.15% in low", "# bad blocks = #% in low"},
        {"SATA/SDRAM test failure (data corruption)", "SATA/SDRAM test failure (data corruption)"},
        {"bank", "bank"},
        {"bank: 7", "bank: #"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(mask_numbers(text), masked);
    }
}

TEST(Failures, ReasonIsTheFirstErrorLineWithoutPrefixOrPaddingAndNotTooLong) {
    // Only the first error line counts; the leading newline, the trailing tab and the "ERROR: "
    // prefix go.
    EXPECT_EQ(failure_reason(
                  failure("flash test", {"\nERROR: too many bad blocks in bank 2=C0\t", "ERROR: later"})),
              "too many bad blocks in bank 2=C0");
    EXPECT_EQ(failure_reason(failure("download", {})), "(no ERROR line)");
    // A 100000-character reason is cut to MOST_REASON_CHARS, its end replaced by "...".
    const std::string reason = failure_reason(failure("download", {"ERROR: " + std::string(100000, 'x')}));
    EXPECT_EQ(reason.size(), MOST_REASON_CHARS);
    EXPECT_EQ(reason.substr(reason.size() - 3), "...");
}

TEST(Failures, ByReasonGroupsLikeFailuresMostFrequentFirst) {
    // Bank 2 and bank 7 stay apart because the bank is not masked; the produced, cut-short and
    // station-fault runs add no group.
    const std::vector<RunRecord> runs = {
        failure("module test", {"ERROR: bank configuration error (must be 00FF)"}),
        failure("flash test", {"ERROR: too many bad blocks in bank 2=C0\t"}),
        make_run(1, Outcome::produced),
        failure("flash test", {"ERROR: too many bad blocks in bank 2=C0\t"}),
        failure("flash test", {"ERROR: too many bad blocks in bank 7=D1\t"}),
        make_run(2, Outcome::cut_short),
        make_run(2, Outcome::station_fault),
    };
    const auto groups = counts_of(runs).by_reason(10);
    ASSERT_EQ(groups.size(), 3U) << "a station fault is no failure";
    EXPECT_EQ(groups[0].label, "too many bad blocks in bank 2=C0");
    EXPECT_EQ(groups[0].count, 2U);
    EXPECT_EQ(groups[1].label, "bank configuration error (must be #)");
    EXPECT_EQ(groups[2].label, "too many bad blocks in bank 7=D1");
}

TEST(Failures, ByReasonFoldsTheRarestIntoOneGroup) {
    std::vector<RunRecord> runs;
    for (const char* error :
         {"ERROR: a", "ERROR: a", "ERROR: a", "ERROR: b", "ERROR: b", "ERROR: c", "ERROR: d"}) {
        runs.push_back(failure("download", {error}));
    }
    // With a limit of 2, "a" (3) and "b" (2) stay, and "c" and "d" fold into one group counting
    // both.
    const auto groups = counts_of(runs).by_reason(2);
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[1].label, "b");
    EXPECT_EQ(groups[2].label, "other reasons (2 kinds)");
    EXPECT_EQ(groups[2].count, 2U);
}

// A damaged file may hold a different reason on every line: the reasons kept
// stay bounded, every failure is still counted.
TEST(Failures, KeepsABoundedNumberOfReasons) {
    // A word of letters alone for each number, so that none is masked.
    const auto letters = [](size_t number) {
        // Writes number in base 26 with letters, least significant first: 0 is "a", 27 is "bb".
        std::string word;
        for (; number > 0 || word.empty(); number /= 26) {
            word += static_cast<char>('a' + number % 26);
        }
        return word;
    };
    FailureCounts counts;
    // 500 more distinct reasons than are kept.
    const size_t failures = MOST_REASONS_KEPT + 500;
    for (size_t i = 0; i < failures; ++i) {
        counts.take(failure("download", {"ERROR: reason " + letters(i)}));
    }
    // Repeats the reason of i = 0, so the first group counts 2.
    counts.take(failure("download", {"ERROR: reason " + letters(0)}));
    const auto groups = counts.by_reason(12);
    uint64_t total = 0;
    for (const FailureGroup& group : groups) {
        total += group.count;
    }
    // Failures whose reason was not kept are still counted, in the folded group.
    EXPECT_EQ(total, failures + 1);
    EXPECT_EQ(groups.size(), 13U);
    EXPECT_EQ(groups.front().count, 2U);
    // The folded group says "over" because reasons beyond MOST_REASONS_KEPT were never kept as
    // kinds.
    EXPECT_EQ(groups.back().label,
              "other reasons (over " + std::to_string(MOST_REASONS_KEPT - 12) + " kinds)");
}

TEST(Failures, ByStageInRunOrderWithEveryStageShown) {
    RunRecord no_stage = failure("", {"ERROR: invalid argument"});
    // A run with no stage at all groups under "(no stage)", listed last.
    no_stage.stage.reset();
    const std::vector<RunRecord> runs = {failure("download", {}), failure("SATA/SDRAM test", {}),
                                         failure("download", {}), make_run(1, Outcome::produced), no_stage};
    std::vector<std::pair<std::string, uint64_t>> counts;
    for (const FailureGroup& group : counts_of(runs).by_stage()) {
        counts.emplace_back(group.label, group.count);
    }
    // Stages come in the fixed run order, with zero counts for stages that had no failure.
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, uint64_t>>{{"SATA/SDRAM test", 1},
                                                                     {"module test", 0},
                                                                     {"flash test", 0},
                                                                     {"download", 2},
                                                                     {"(no stage)", 1}}));
}

// Port 6's socket fails on the link, port 2 has no drive in it: both show in
// their own column, the station fault in a row of its own.
TEST(Failures, PerPortAndReasonShowsTheWornSocket) {
    std::vector<RunRecord> runs;
    for (int i = 0; i < 3; ++i) {
        // Three failures on port 6 whose error lines differ from one another only in trailing
        // tabs, so they share one reason.
        runs.push_back(failure("download", {"ERROR: no response from drive\t\t"}, 6));
    }
    runs.push_back(failure("flash test", {"ERROR: too many bad blocks in bank 5=B1\t"}, 1));
    RunRecord no_drive = make_run(2, Outcome::station_fault);
    // A station fault joins the grid with its reason prefixed "station fault: " and the drive
    // number masked.
    no_drive.errors = {"ERROR: cannot open target drive 2"};
    runs.push_back(no_drive);
    runs.push_back(make_run(3, Outcome::produced));
    const PortReasonGrid grid = counts_of(runs).per_port_and_reason(12);
    // Only ports with a failure or station fault get a column, in ascending order; produced port 3
    // is absent.
    EXPECT_EQ(grid.ports, (std::vector<std::string>{"1", "2", "6"}));
    EXPECT_EQ(grid.reasons,
              (std::vector<std::string>{"no response from drive", "too many bad blocks in bank 5=B1",
                                        "station fault: cannot open target drive #"}));
    // One row per reason, one value per port in the order of grid.ports.
    EXPECT_EQ(grid.counts, (std::vector<std::vector<uint64_t>>{{0, 0, 3}, {1, 0, 0}, {0, 1, 0}}));

    const PortReasonGrid folded = counts_of(runs).per_port_and_reason(1);
    // With a limit of 1 the other two reasons fold into "other reasons", whose row adds their
    // counts per port: one each on ports 1 and 2.
    EXPECT_EQ(folded.reasons, (std::vector<std::string>{"no response from drive", "other reasons"}));
    EXPECT_EQ(folded.counts, (std::vector<std::vector<uint64_t>>{{0, 0, 3}, {1, 1, 0}}));
}

}  // namespace
}  // namespace station_report
