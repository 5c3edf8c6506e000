// The drive-side part of the flash test on the reference build: the timing
// test with its report and the cell test forced by an unreadable stored scan
// list. Its failures are rows of the failure matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "complete_run_checks.h"
#include "drive_contents.h"
#include "little_endian.h"
#include "model/scenario.h"
#include "model/verdict.h"

namespace {

using namespace e2e_run;

// Every scenario, station and new-drive run in the file is built for this build number.
constexpr uint32_t BUILD = 1;

// Timing results, per bank position: uncorrectable R, 1, 2, 3, then
// correctable R, 1, 2, 3.
struct TimingCounts {
    // Index 0 is the R position and 1 to 3 the numbered ones; the report's sum columns add only 1
    // to 3 and leave R out.
    uint32_t uncorrectable[4];
    uint32_t correctable[4];
};

// Builds the exact text the timing test must end with from per-bank counts. Only the eight banks
// in channel_order get a row, so counts for the other 24 banks never show up. After the rows come
// a column-sum row, a summary grouped by bank % 4 and by bank / 4, and fixed parameter text.
std::string timing_report(const TimingCounts (&counts)[32]) {
    // Rows come out in this order, pairing banks 0 to 3 with banks 8 to 11: 00(A0), 08(A2),
    // 01(B0), 09(B2) and so on.
    const uint32_t channel_order[] = {0, 8, 1, 9, 2, 10, 3, 11};
    std::string report =
        "\nResult of Flash timing test at 175MHz core clock\n\n"
        "             uncorrectable                           correctable\n"
        "bank         R       1       2       3     sum       R       1       2       3     sum\n";
    char line[160];
    // Adds up each of the ten row columns over the reported banks to give the final "sum" row.
    uint32_t totals[10] = {};
    for (const uint32_t bank : channel_order) {
        const TimingCounts& c = counts[bank];
        // Columns 4 and 9 are the sums of positions 1 to 3. For example, bank 9 with
        // uncorrectable[1] = 7 gives the row 0 7 0 0 7 0 0 0 0 0.
        const uint32_t row[10] = {c.uncorrectable[0],
                                  c.uncorrectable[1],
                                  c.uncorrectable[2],
                                  c.uncorrectable[3],
                                  c.uncorrectable[1] + c.uncorrectable[2] + c.uncorrectable[3],
                                  c.correctable[0],
                                  c.correctable[1],
                                  c.correctable[2],
                                  c.correctable[3],
                                  c.correctable[1] + c.correctable[2] + c.correctable[3]};
        // The label is the bank in two digits, then the letter 'A' + bank % 4 and the digit bank /
        // 4. Bank 9 prints as 09(B2), which matches the "bank 9=B2" naming the flash test uses.
        std::snprintf(line, sizeof line, "%02u(%c%u)%8u%8u%8u%8u%8u%8u%8u%8u%8u%8u\n", bank, 'A' + bank % 4,
                      bank / 4, row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8],
                      row[9]);
        report += line;
        for (int k = 0; k < 10; ++k) {
            totals[k] += row[k];
        }
    }
    std::snprintf(line, sizeof line, "sum   %8u%8u%8u%8u%8u%8u%8u%8u%8u%8u\n", totals[0], totals[1],
                  totals[2], totals[3], totals[4], totals[5], totals[6], totals[7], totals[8], totals[9]);
    report += line;
    report +=
        "\nsummary:\n\n    target                      reference\n"
        "    uncorrectable   correctable uncorrectable   correctable\n";
    // The "target" columns add positions 1 to 3 and the "reference" columns add position R, over
    // the reported banks that in_group accepts. It writes through the shared line buffer into
    // report, so each call appends one row in call order.
    const auto summary = [&](char label, auto in_group) {
        uint32_t sums[4] = {};
        for (const uint32_t bank : channel_order) {
            if (in_group(bank)) {
                const TimingCounts& c = counts[bank];
                sums[0] += c.uncorrectable[1] + c.uncorrectable[2] + c.uncorrectable[3];
                sums[1] += c.correctable[1] + c.correctable[2] + c.correctable[3];
                sums[2] += c.uncorrectable[0];
                sums[3] += c.correctable[0];
            }
        }
        std::snprintf(line, sizeof line, "%c   %13u%14u %13u%14u\n", label, sums[0], sums[1], sums[2],
                      sums[3]);
        report += line;
    };
    // Rows A to D group the banks by bank % 4, so row B sums banks 1 and 9.
    for (uint32_t channel = 0; channel < 4; ++channel) {
        summary(static_cast<char>('A' + channel), [channel](uint32_t bank) { return bank % 4 == channel; });
    }
    report += "\n";
    // Rows 0 to 7 group the banks by bank / 4. Only banks 0 to 3 and 8 to 11 are reported, so only
    // rows 0 and 2 can be non-zero.
    for (uint32_t ce = 0; ce < 8; ++ce) {
        summary(static_cast<char>('0' + ce), [ce](uint32_t bank) { return bank / 4 == ce; });
    }
    return report +
           "\ntarget parameters:\nclock cycle = 5.71ns\nsetup = 2.5 cycles = 14.29ns\nhold = 2 cycles = "
           "11.43ns\n"
           "setup + hold = 4.5 cycles = 25.71ns\n\nreference parameters:\nclock cycle = 5.71ns\n"
           "setup = 7.0 cycles = 40.00ns\nhold = 7 cycles = 40.00ns\nsetup + hold = 14.0 cycles = 80.00ns\n"
           "\npress any key to finish\n";
}

// A drive whose bank 1 carries a stored scan list that does not read, once.
std::string corrupted_scan_list_drive(const e2e::Station& station, const std::string& more_faults) {
    // Builds the drive with a one-time uncorrectable read on bank 1, block 0, page 0. more_faults
    // is pasted inside the faults array, so it must be empty or start with a comma.
    std::string error;
    std::unique_ptr<sim::Drive> drive = sim::drive_from_scenario(
        scenario(BUILD,
                 ", \"faults\": [{\"kind\": \"read_uncorrectable\", \"bank\": 1, \"block\": 0, \"page\": 0, "
                 "\"times\": 1}" +
                     more_faults + "]"),
        &error);
    // Returns the simulator's error text so the caller's ASSERT_EQ against "" prints it.
    if (!drive) {
        return error;
    }
    // The page starts with little-endian 1 at offset 0 and 77 at offset 2, and the rest is 0xFF.
    // Because the read fault fires only once, a later read finds this page intact.
    std::vector<uint8_t> list(sim::BANK_PAGE_BYTES, 0xFF);
    store_le16(list.data(), 1);
    store_le16(list.data() + 2, 77);
    if (!e2e::store_block_zero_page(*drive, 1, 0, list, false)) {
        return "bank 1 page 0 not stored";
    }
    // An empty string means the drive was stored in the station's drive file; anything else is the
    // reason it wasn't.
    return sim::save_drive(*drive, e2e::drive_file(station), &error) ? "" : error;
}

// Bank 1 is labelled B0 (1 % 4 gives 'B', 1 / 4 gives 0).
const std::string CORRUPTED =
    "ERROR: scan list corrupted (or unknown type of data found) on bank 1=B0\t\n"
    "NAND Flash cell test will be performed, because scan lists were corrupted.\n";

// The expected counts show that fault columns 0 to 3 land in the correctable positions and 4 to 7
// in the uncorrectable ones. For example, bank 9 column 5 becomes uncorrectable[1].
TEST(FlashTestDriveSide, TimingTestReportsPerBankAndEndsAfterAKey) {
    const e2e::RunResult result = run_on_new_drive(
        BUILD, "timing_test",
        scenario(BUILD,
                 R"(, "faults": [{"kind": "timing_errors", "bank": 9, "column": 5, "value": 7},
                    {"kind": "timing_errors", "bank": 0, "column": 0, "value": 4},
                    {"kind": "timing_errors", "bank": 3, "column": 3, "value": 2}])"),
        {"1", "T"});
    TimingCounts counts[32] = {};
    counts[9].uncorrectable[1] = 7;
    counts[0].correctable[0] = 4;
    counts[3].correctable[3] = 2;
    EXPECT_EQ(result.exit_code, 0);
    // The output must end with the report. Bank 9's 7 shows in row 09(B2), in the column sums, in
    // summary row B and in summary row 2.
    EXPECT_TRUE(result.out.ends_with("NAND Flash timing test\nwait..\r\n" + timing_report(counts)))
        << result.out;
    EXPECT_NE(result.err.find("read 0 of 8191 (read_cycle=3)\r"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("complete\t\t\t\r"), std::string::npos) << result.err;
    EXPECT_EQ(records_of(result), records_until_start_of(2));
    // The drive records one program run for the timing test.
    EXPECT_EQ(result.drive->program.runs, 1u);
}

TEST(FlashTestDriveSide, UnreadableStoredScanListForcesTheCellTest) {
    // Without operator mode no count is given: the cell test runs four
    // cycles, and its errors make the flash test print the runtime lists.
    const e2e::Station station = e2e::make_station(BUILD, "forced_cell_test");
    // The extra program_errors fault with value 5 is what the cell test later reports as "total
    // errors = 5".
    ASSERT_EQ(corrupted_scan_list_drive(station, R"(, {"kind": "program_errors", "value": 5})"), "");
    const e2e::RunResult result = e2e::run(station, {"1"});
    expect_no_violation(result);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // Said before the other banks' scan and the rework erase.
    const size_t forced = result.out.find(CORRUPTED);
    EXPECT_NE(forced, std::string::npos) << result.out;
    // Searching from the forced position means the bad-block scan and the rework erase must come
    // after the corruption message.
    EXPECT_NE(result.out.find("scanning initial bad blocks\n", forced), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("erasing NAND Flash for rework...1\r", forced), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("NAND Flash test\nwait..\r\n\nlist of runtime bad blocks :\n"),
              std::string::npos);
    // Only runtime lists are printed after a forced cell test, never the initial list.
    EXPECT_EQ(result.out.find("list of initial bad blocks"), std::string::npos);
    EXPECT_NE(result.err.find("erase 0 of 8191"), std::string::npos);
    EXPECT_NE(result.err.find("complete, total errors = 5"), std::string::npos) << result.err;
    EXPECT_EQ(records_of(result), complete_run_records());
    EXPECT_EQ(result.drive->boot_verdict, sim::WOULD_BOOT);

    // A timing test would report the cell test's counts as timing results
    // and end as done: the run ends before anything is erased, and the
    // drive's production tests its cells.
    ASSERT_EQ(corrupted_scan_list_drive(station, ""), "");
    const e2e::RunResult timing = e2e::run(station, {"1", "T"});
    expect_no_violation(timing);
    // The timing run fails, erases nothing and programs nothing, which leaves the stored list in
    // place.
    EXPECT_EQ(timing.exit_code, 1);
    EXPECT_NE(timing.out.find("ERROR: NAND Flash timing test not run, because scan lists were corrupted"),
              std::string::npos)
        << timing.out;
    EXPECT_EQ(timing.out.find("erasing NAND Flash for rework"), std::string::npos);
    EXPECT_EQ(timing.drive->program.runs, 0u);
    // The list, readable now, is still there.
    const e2e::RunResult produced = e2e::run(station, {"1"});
    EXPECT_EQ(produced.exit_code, 0) << produced.out;
    EXPECT_NE(produced.out.find("scan list found on bank 1=B0"), std::string::npos) << produced.out;
    EXPECT_EQ(produced.drive->boot_verdict, sim::WOULD_BOOT);
}

// A stored runtime list that reads uncorrectable, once, takes the bank's
// grown bad blocks with it: the cell test finds them again.
TEST(FlashTestDriveSide, UnreadableStoredRuntimeListForcesTheCellTest) {
    const e2e::Station station = e2e::make_station(BUILD, "forced_cell_test_runtime_list");
    std::string error;
    // A first full run on a fresh drive writes the lists that the injected fault then targets.
    ASSERT_TRUE(e2e::create_drive(station, scenario(BUILD), &error)) << error;
    ASSERT_EQ(e2e::run(station, {"1"}).exit_code, 0);
    std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), &error);
    ASSERT_TRUE(drive) << error;
    // Page 3 of bank 9's block zero is where the runtime list is read from, as the last test also
    // reads it.
    drive->faults.push_back(
        {.kind = sim::FaultKind::read_uncorrectable, .bank = 9, .block = 0, .page = 3, .times = 1});
    ASSERT_TRUE(sim::save_drive(*drive, e2e::drive_file(station), &error)) << error;

    const e2e::RunResult result = e2e::run(station, {"1"});
    expect_no_violation(result);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // The scan list on bank 9 still reads, and only its runtime list fails.
    EXPECT_NE(result.out.find("scan list found on bank 9=B2\t\n"
                              "ERROR: runtime bad block list corrupted (or unknown type of data found) on "
                              "bank 9=B2\t\n"),
              std::string::npos)
        << result.out;
    // The scan goes on to bank 11 (D2) before the cell test is forced and the rework erase starts.
    EXPECT_NE(result.out.find("scan list found on bank 11=D2\t\n"
                              "NAND Flash cell test will be performed, because runtime bad block lists were "
                              "corrupted.\nerasing NAND Flash for rework...1\r"),
              std::string::npos);
    EXPECT_NE(result.out.find("NAND Flash test\nwait..\r\n"), std::string::npos);
    // The drive has no cell faults, so the forced cell test finds zero errors.
    EXPECT_NE(result.err.find("complete, total errors = 0"), std::string::npos) << result.err;
    EXPECT_EQ(result.drive->program.runs, 1u);
    EXPECT_EQ(records_of(result), complete_run_records());
}

// The bad blocks the cell test finds are in the runtime lists it writes to
// block zero alone. A list that does not read back ends the run; the next run
// takes the drive's tables back and tests again. A page 3 that never reads
// never lets the drive pass.
TEST(FlashTestDriveSide, BadBlocksTheCellTestFoundAreNeverShippedUnread) {
    const e2e::Station station = e2e::make_station(BUILD, "cell_test_list_unreadable");
    const std::string found_bad =
        R"({"kind": "program_finds_bad", "bank": 9, "chip": "low", "block": 4000, "value": 3, "times": 1})";
    // Each pass creates the drive anew on the same station. With times 1 the read of page 3 fails
    // once; with times 0 it never reads.
    for (const uint32_t times : {1u, 0u}) {
        SCOPED_TRACE(times == 0 ? "page 3 never reads" : "page 3 does not read once");
        std::string error;
        ASSERT_TRUE(e2e::create_drive(station,
                                      scenario(BUILD, ", \"faults\": [" + found_bad +
                                                          R"(, {"kind": "read_uncorrectable", "bank": 9, )"
                                                          R"("block": 0, "page": 3, "times": )" +
                                                          std::to_string(times) + "}]"),
                                      &error))
            << error;
        const e2e::RunResult first = e2e::run(station, {"1", "L", "B1"});
        expect_no_violation(first);
        // The first run writes the runtime list, cannot read it back, and exits with 1.
        EXPECT_EQ(first.exit_code, 1);
        EXPECT_NE(first.out.find("ERROR: bad block lists cannot be read back after the NAND Flash test\n"),
                  std::string::npos)
            << first.out;

        const e2e::RunResult again = e2e::run(station, {"1", "L", "B1"});
        expect_no_violation(again);
        // A page that never reads keeps forcing the cell test and failing, so the pass checks
        // below are skipped.
        if (times == 0) {
            EXPECT_EQ(again.exit_code, 1);
            EXPECT_NE(again.out.find("runtime bad block lists were corrupted"), std::string::npos);
            continue;
        }
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(again.drive->boot_verdict, sim::WOULD_BOOT);
        // With a one-time fault the rerun passes, and bank 9's runtime list must now hold the
        // block that was found.
        const std::vector<uint32_t> runtime = e2e::runtime_entries(e2e::block_zero_page(*again.drive, 9, 3));
        // The expected entry packs block 4000 in the low 16 bits, 1 at bit 16 and the fault's
        // value 3 at bit 24, giving 50401184.
        EXPECT_NE(std::find(runtime.begin(), runtime.end(), 4000u | 1u << 16 | 3u << 24), runtime.end());
    }
}

}  // namespace
