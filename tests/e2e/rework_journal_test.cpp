// A rework interrupted once block zero is erased: the station's journal
// keeps the drive's serial number and grown bad blocks, and the next run on
// the drive takes them back; a journal that cannot be told to be the drive's
// is refused, never given to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "complete_run_checks.h"
#include "e2e_harness.h"
#include "model/drive.h"
#include "process.h"
#include "rework_checks.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t GROWN_BAD_BLOCKS = 4;
constexpr int DEADLINE_SECONDS = 60;
constexpr char TAKEN_BACK[] = "rework journal found: runtime bad blocks and serial number taken back\n";
constexpr char REFUSED[] = "ERROR: cannot tell which rework journal belongs to this drive\n";
constexpr char INTERRUPTED_AT_BLOCK_ZERO[] = "ERROR: erase failure, pblk_offset = 0, real_pblk_offset = 0\n";

uint32_t build_under_test() {
    return e2e::built_builds().front();
}

std::vector<fs::path> journals_in(const fs::path& directory) {
    std::vector<fs::path> found;
    if (fs::exists(directory)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            if (entry.path().extension() == ".journal") {
                found.push_back(entry.path());
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<fs::path> journals(const e2e::Station& station) {
    return journals_in(fs::path(station.dir) / "rework-journal");
}

// Changes the faults of the drive file: the grown bad blocks' erase failures
// stay, the rest is replaced by `faults`.
void replace_faults(const e2e::Station& station, const std::vector<sim::Fault>& faults) {
    std::string error;
    std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), &error);
    ASSERT_TRUE(drive) << error;
    std::erase_if(drive->faults, [](const sim::Fault& f) { return !e2e_rework::is_grown_bad_block(f); });
    drive->faults.insert(drive->faults.end(), faults.begin(), faults.end());
    ASSERT_TRUE(sim::save_drive(*drive, e2e::drive_file(station), &error)) << error;
}

// The run after an interruption took the journal back and produced the
// drive with its serial and every grown bad block; the journal is gone.
void expect_taken_back(const e2e::Station& station, const e2e::RunResult& again,
                       const e2e_rework::AgedDrive& aged) {
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_NE(again.out.find(TAKEN_BACK), std::string::npos) << again.out;
    ASSERT_TRUE(again.drive);
    e2e_run::expect_no_violation(again);
    EXPECT_EQ(e2e_rework::what_was_lost(*again.drive, aged), "") << aged.log << again.out;
    EXPECT_TRUE(journals(station).empty());
}

struct Interruption {
    const char* name;
    std::vector<sim::Fault> faults;
    std::vector<std::string> args;
    const char* console;             // what the interrupted run says last
    std::string again = TAKEN_BACK;  // what the run after it says
};

const sim::Fault NO_MAGIC = {.kind = sim::FaultKind::program_no_magic, .times = 1};

// Page 1 of the first bank's block zero, after the initial lists, reads
// back wrong; a later bank's block zero does not erase; the test program
// answers without its magic, also in a cell test forced by an unreadable
// runtime list, which the run after it owes the drive.
std::vector<Interruption> interruptions() {
    return {
        {"empty_pages_differ",
         {{.kind = sim::FaultKind::read_differs, .bank = 0, .block = 0, .page = 1, .times = 1}},
         {"1"},
         "ERROR: data corruption"},
        {"block_zero_erase_fails",
         {{.kind = sim::FaultKind::erase_fail, .bank = 2, .chip = 0, .block = 0, .times = 1}},
         {"1"},
         "ERROR: erase failure, pblk_offset = 0, real_pblk_offset = 0\n"},
        {"nand_test_fails", {NO_MAGIC}, {"1", "L", "B1"}, "ERROR: NAND Flash test failed\n"},
        {"forced_cell_test_fails",
         {{.kind = sim::FaultKind::read_uncorrectable, .bank = 9, .block = 0, .page = 3}, NO_MAGIC},
         {"1"},
         "ERROR: NAND Flash test failed\n",
         std::string(TAKEN_BACK) +
             "serial number = {serial}\n"
             "NAND Flash cell test will be performed, because the interrupted rework owed it.\n"},
    };
}

TEST(ReworkJournal, TheRunAfterAnInterruptedReworkTakesBackSerialAndGrownBadBlocks) {
    const uint32_t build = build_under_test();
    for (const Interruption& interruption : interruptions()) {
        SCOPED_TRACE(interruption.name);
        const e2e::Station station = e2e::make_station(build, std::string("journal_") + interruption.name);
        e2e_rework::AgedDrive aged;
        std::string error;
        ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 3),
                                                GROWN_BAD_BLOCKS, &aged, &error))
            << error;
        replace_faults(station, interruption.faults);

        const e2e::RunResult interrupted = e2e::run(station, interruption.args);
        EXPECT_EQ(interrupted.exit_code, 1) << interrupted.out;
        EXPECT_NE(interrupted.out.find(interruption.console), std::string::npos) << interrupted.out;
        ASSERT_EQ(journals(station).size(), 1u);

        replace_faults(station, {});
        const e2e::RunResult again = e2e::run(station, {"1"});
        EXPECT_EQ(again.exit_code, 0) << again.out;
        std::string said = interruption.again;
        if (const size_t serial = said.find("{serial}"); serial != std::string::npos) {
            said.replace(serial, 8, aged.serial);
        }
        EXPECT_NE(again.out.find(said), std::string::npos) << again.out;
        EXPECT_NE(again.out.find("serial number = " + aged.serial + "\n"), std::string::npos);
        ASSERT_TRUE(again.drive);
        e2e_run::expect_no_violation(again);
        EXPECT_EQ(e2e_rework::what_was_lost(*again.drive, aged), "") << aged.log << again.out;
        EXPECT_TRUE(journals(station).empty()) << "the produced drive's journal is removed";
    }
}

// Ctrl-C while the drive-side test runs (it hangs): the run ends, and the
// next one takes the journal back.
TEST(ReworkJournal, CtrlCDuringTheDriveSideTestLosesNothing) {
    const uint32_t build = build_under_test();
    const e2e::Station station = e2e::make_station(build, "journal_ctrl_c");
    e2e_rework::AgedDrive aged;
    std::string error;
    ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 5),
                                            GROWN_BAD_BLOCKS, &aged, &error))
        << error;
    replace_faults(station, {{.kind = sim::FaultKind::program_hangs, .value = 0}});

    e2e::Launch launch;
    launch.directory = station.dir;
    launch.program = station.dir + "/prodtool-sim";
    launch.args = {"1", "L", "B1"};
    launch.stdin_path = "/dev/null";
    launch.stdout_path = station.dir + "/interrupted_stdout.txt";
    launch.stderr_path = station.dir + "/interrupted_stderr.txt";
    launch.env = {{"PRODTOOL_DEVICE_DIR", station.dir},
                  {"PRODTOOL_REWORK_JOURNAL_DIR", station.dir + "/rework-journal"},
                  {"PRODTOOL_SIM_TIME", "1700000000"}};
    const int pid = e2e::start_process(launch);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DEADLINE_SECONDS);
    auto progress = [&] {
        std::ifstream in(launch.stdout_path);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("NAND Flash test\n") !=
               std::string::npos;
    };
    while (!progress() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(e2e::signal_process(pid, SIGINT));
    bool ended = false;
    EXPECT_EQ(e2e::wait_process(pid, DEADLINE_SECONDS, &ended), 1);
    if (!ended) {
        e2e::signal_process(pid, SIGKILL);
        e2e::wait_process(pid, -1, &ended);
    }
    ASSERT_EQ(journals(station).size(), 1u);

    replace_faults(station, {});
    const e2e::RunResult again = e2e::run(station, {"1"});
    expect_taken_back(station, again, aged);
}

// A journal names its drive by the initial bad blocks alone once the stamp
// is gone: two journals of the same blocks, or a drive without any that
// shows an interrupted production, cannot be told apart, and the run ends
// before anything is erased, keeping the journals for the station engineer.
TEST(ReworkJournal, AJournalThatCannotBeToldToBeTheDrivesIsRefused) {
    const uint32_t build = build_under_test();
    const struct {
        const char* name;
        std::string scenario;
        bool copy_journal;
        const char* said;
    } cases[] = {
        {"no_factory_bad_blocks", e2e_run::scenario(build), false, "could be this drive's\n"},
        {"two_journals_match", e2e_rework::drive_with_factory_bad_blocks(build, 7), true,
         "matches this drive\n"},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        const e2e::Station station = e2e::make_station(build, std::string("journal_") + refusal.name);
        e2e_rework::AgedDrive aged;
        std::string error;
        ASSERT_TRUE(e2e_rework::produce_and_age(station, refusal.scenario, GROWN_BAD_BLOCKS, &aged, &error))
            << error;
        replace_faults(station, {NO_MAGIC});
        ASSERT_EQ(e2e::run(station, {"1", "L", "B1"}).exit_code, 1);
        ASSERT_EQ(journals(station).size(), 1u);
        if (refusal.copy_journal) {
            fs::copy_file(journals(station).front(),
                          fs::path(station.dir) / "rework-journal" / "copy.journal");
        }
        const size_t journals_left = journals(station).size();

        replace_faults(station, {});
        const e2e::RunResult refused = e2e::run(station, {"1"});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.out.find(std::string(refusal.said) + REFUSED), std::string::npos) << refused.out;
        const std::string trail =
            std::string("Blank check\nThe NAND Flash is not clean (being reworked)\n\n") +
            "Rework journal ambiguous\n";
        EXPECT_EQ(e2e_run::records_of(refused), e2e_run::failed_run_records(2, trail));
        EXPECT_EQ(journals(station).size(), journals_left);
        ASSERT_TRUE(refused.drive);
        e2e_run::expect_no_violation(refused);
        EXPECT_EQ(refused.drive->last_run.nand[sim::NAND_PAGE_PROGRAM], 0u) << "nothing written";
        EXPECT_EQ(refused.drive->last_run.nand[sim::NAND_BLOCK_ERASE], 0u) << "nothing erased";

        // The serial number on the drive's label tells it.
        const e2e::RunResult told = e2e::run(station, {"1", "S" + aged.serial});
        if (refusal.copy_journal) {
            EXPECT_EQ(told.exit_code, 1) << "both journals hold the serial";
            continue;
        }
        EXPECT_EQ(told.exit_code, 0) << told.out;
        ASSERT_TRUE(told.drive);
        EXPECT_EQ(e2e_rework::what_was_lost(*told.drive, aged), "") << told.out;
        EXPECT_TRUE(journals(station).empty());
    }
}

// A drive is recognised by what it is after its rework was interrupted right
// after the erase of block zero, though its next scan differs from the
// journaled one: a grown bad block's mark now scans bad and a factory-bad
// block's no longer does. With every bank blank it is told by its
// factory-bad blocks; with the stamp one bank still holds, by its serial
// too; with that stamp unreadable, by its blocks, and the journal gives the
// serial back.
TEST(ReworkJournal, AChangedScanStillFindsTheDrivesJournal) {
    const uint32_t build = build_under_test();
    const e2e_run::BuildFacts& facts = e2e_run::facts_of(build);
    const uint32_t last_bank = e2e_run::bank_of_index(facts, e2e_run::num_banks(facts) - 1);
    const struct {
        const char* name;
        bool every_bank_blank;
        bool stamp_unreadable;
    } cases[] = {
        {"every_bank_blank", true, false},
        {"stamp_left_in_one_bank", false, false},
        {"stamp_left_unreadable", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::Station station = e2e::make_station(build, std::string("journal_changed_scan_") + c.name);
        e2e_rework::AgedDrive aged;
        std::string error;
        ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 11),
                                                GROWN_BAD_BLOCKS, &aged, &error))
            << error;
        // The rework ends at the last bank's block zero, which stays as it was.
        replace_faults(station, {{.kind = sim::FaultKind::erase_fail,
                                  .bank = static_cast<int32_t>(last_bank),
                                  .block = 0,
                                  .times = 1}});
        const e2e::RunResult interrupted = e2e::run(station, {"1"});
        ASSERT_NE(interrupted.out.find(INTERRUPTED_AT_BLOCK_ZERO), std::string::npos) << interrupted.out;
        ASSERT_EQ(journals(station).size(), 1u);

        std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), &error);
        ASSERT_TRUE(drive) << error;
        std::erase_if(drive->faults, [](const sim::Fault& f) { return !e2e_rework::is_grown_bad_block(f); });
        if (c.every_bank_blank) {
            e2e_rework::erase_what_the_rework_left(*drive);
        }
        const std::vector<sim::Fault> changed = e2e_rework::changed_scan(*drive);
        ASSERT_EQ(changed.size(), 2u);
        drive->faults.insert(drive->faults.end(), changed.begin(), changed.end());
        if (c.stamp_unreadable) {
            drive->faults.push_back({.kind = sim::FaultKind::read_uncorrectable,
                                     .bank = static_cast<int32_t>(last_bank),
                                     .block = 0,
                                     .page = 4,
                                     .times = 1});
        }
        ASSERT_TRUE(sim::save_drive(*drive, e2e::drive_file(station), &error)) << error;

        const e2e::RunResult again = e2e::run(station, {"1"});
        expect_taken_back(station, again, aged);
    }
}

// The stations of a line share one journals' folder: a rework interrupted on
// one station is finished on another while a third reworks a drive of its
// own, all at once; journals of drives of other configurations in the folder
// are left as they are.
TEST(ReworkJournal, StationsOfALineShareTheirJournals) {
    const uint32_t build = build_under_test();
    const e2e::Station first = e2e::make_station(build, "journal_line_first");
    const e2e::Station second = e2e::make_station(build, "journal_line_second");
    const e2e::Station third = e2e::make_station(build, "journal_line_third");
    const std::string shared = first.dir + "/line_journals";
    fs::create_directories(shared);
    const std::string other_build =
        "prodtool rework journal 2\nconfiguration 89 783ed5d7 0f0f0f0f 64\nnot read any further\n";
    const std::string first_version_of_other_banks = "prodtool rework journal 1\nserial " +
                                                     std::string(40, '3') +
                                                     "\ncell-test 0\nbank 31 initial 0\n"
                                                     "bank 31 runtime 0\nend\n";
    std::ofstream(shared + "/other-build.journal") << other_build;
    std::ofstream(shared + "/other-banks.journal") << first_version_of_other_banks;
    const e2e::RunOptions on_the_line = {.journal_dir = shared};

    e2e_rework::AgedDrive moved;
    e2e_rework::AgedDrive own;
    std::string error;
    ASSERT_TRUE(e2e_rework::produce_and_age(first, e2e_rework::drive_with_factory_bad_blocks(build, 12),
                                            GROWN_BAD_BLOCKS, &moved, &error))
        << error;
    ASSERT_TRUE(e2e_rework::produce_and_age(third, e2e_rework::drive_with_factory_bad_blocks(build, 13),
                                            GROWN_BAD_BLOCKS, &own, &error))
        << error;
    replace_faults(first, {NO_MAGIC});
    ASSERT_EQ(e2e::run(first, {"1", "L", "B1"}, on_the_line).exit_code, 1);
    ASSERT_TRUE(fs::exists(journals_in(shared).front()));
    ASSERT_EQ(journals_in(shared).size(), 3u);
    replace_faults(first, {});
    fs::copy_file(e2e::drive_file(first), e2e::drive_file(second));
    fs::remove(e2e::drive_file(first));

    e2e::RunResult finished;
    e2e::RunResult reworked;
    std::thread elsewhere([&] { reworked = e2e::run(third, {"1"}, on_the_line); });
    finished = e2e::run(second, {"1"}, on_the_line);
    elsewhere.join();

    EXPECT_EQ(finished.exit_code, 0) << finished.out;
    EXPECT_NE(finished.out.find(TAKEN_BACK), std::string::npos) << finished.out;
    ASSERT_TRUE(finished.drive);
    EXPECT_EQ(e2e_rework::what_was_lost(*finished.drive, moved), "") << finished.out;
    EXPECT_EQ(reworked.exit_code, 0) << reworked.out;
    EXPECT_EQ(reworked.out.find("rework journal"), std::string::npos) << reworked.out;
    ASSERT_TRUE(reworked.drive);
    EXPECT_EQ(e2e_rework::what_was_lost(*reworked.drive, own), "") << reworked.out;
    EXPECT_EQ(journals_in(shared).size(), 2u) << "the two journals of other drives stay";
    EXPECT_EQ(e2e::read_file(shared + "/other-build.journal"), other_build);
    EXPECT_EQ(e2e::read_file(shared + "/other-banks.journal"), first_version_of_other_banks);
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
        EXPECT_EQ(entry.path().extension(), ".journal") << entry.path() << " left behind";
    }
}

// A drive with no factory-bad blocks and no stamp cannot be told from
// another such drive by either. A new one, blank in every bank, is not
// stopped by the journal of such a drive whose tables were written again; a
// blank one is when the journal's rework ended between the erase of block
// zero and the new tables, the one moment that leaves a drive so.
TEST(ReworkJournal, ANewDriveWithoutFactoryBadBlocksIsStoppedOnlyByAJournalThatCouldBeItsOwn) {
    const uint32_t build = build_under_test();
    const e2e_run::BuildFacts& facts = e2e_run::facts_of(build);
    const uint32_t last_bank = e2e_run::bank_of_index(facts, e2e_run::num_banks(facts) - 1);
    const struct {
        const char* name;
        std::vector<sim::Fault> interruption;
        std::vector<std::string> args;
        bool stopped;
    } cases[] = {
        {"tables_written", {NO_MAGIC}, {"1", "L", "B1"}, false},
        {"block_zero_erased",
         {{.kind = sim::FaultKind::erase_fail,
           .bank = static_cast<int32_t>(last_bank),
           .block = 0,
           .times = 1}},
         {"1"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::Station station = e2e::make_station(build, std::string("journal_new_drive_") + c.name);
        e2e_rework::AgedDrive aged;
        std::string error;
        ASSERT_TRUE(
            e2e_rework::produce_and_age(station, e2e_run::scenario(build), GROWN_BAD_BLOCKS, &aged, &error))
            << error;
        replace_faults(station, c.interruption);
        ASSERT_EQ(e2e::run(station, c.args).exit_code, 1);
        ASSERT_EQ(journals(station).size(), 1u);

        ASSERT_TRUE(e2e::create_drive(station, e2e_run::scenario(build), &error)) << error;
        const e2e::RunResult next = e2e::run(station, {"1"});
        EXPECT_EQ(next.exit_code, c.stopped ? 1 : 0) << next.out;
        EXPECT_EQ(next.out.find("could be this drive's\n") != std::string::npos, c.stopped) << next.out;
        EXPECT_EQ(journals(station).size(), 1u);
    }
}

// A produced drive whose stamp no longer reads in any bank keeps the serial
// on its label: without S the run ends before anything is erased and asks
// for it; with S it is produced under that serial, its grown bad blocks kept.
TEST(ReworkJournal, AnUnreadableStampIsNeverReplacedByAMadeUpSerial) {
    const uint32_t build = build_under_test();
    const e2e::Station station = e2e::make_station(build, "journal_unreadable_stamp");
    e2e_rework::AgedDrive aged;
    std::string error;
    ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 14),
                                            GROWN_BAD_BLOCKS, &aged, &error))
        << error;
    // Every bank's stamp page reads uncorrectable once: when the run looks
    // for the serial.
    const e2e_run::BuildFacts& facts = e2e_run::facts_of(build);
    replace_faults(station, {{.kind = sim::FaultKind::read_uncorrectable,
                              .block = 0,
                              .page = 4,
                              .times = e2e_run::num_banks(facts)}});
    const e2e::RunResult asked = e2e::run(station, {"1"});
    EXPECT_EQ(asked.exit_code, 1);
    EXPECT_NE(
        asked.out.find("ERROR: the serial number of this drive cannot be read: give the one on its label "
                       "with S\n"),
        std::string::npos)
        << asked.out;
    EXPECT_EQ(asked.out.find("serial number ="), std::string::npos) << asked.out;
    ASSERT_TRUE(asked.drive);
    EXPECT_EQ(asked.drive->last_run.nand[sim::NAND_BLOCK_ERASE], 0u) << "nothing erased";
    EXPECT_TRUE(journals(station).empty());

    const e2e::RunResult given = e2e::run(station, {"1", "S" + aged.serial});
    EXPECT_EQ(given.exit_code, 0) << given.out;
    ASSERT_TRUE(given.drive);
    EXPECT_EQ(e2e_rework::what_was_lost(*given.drive, aged), "") << given.out;
}

// A bad-block record that no longer reads is not skipped as if it were a
// page of the firmware: the drive-side cell test finds its block again. The
// firmware's own pages, which read only with Big ECC, force nothing.
TEST(ReworkJournal, AnUnreadableBadBlockRecordForcesTheCellTest) {
    const uint32_t build = build_under_test();
    const e2e::Station station = e2e::make_station(build, "journal_unreadable_record");
    e2e_rework::AgedDrive aged;
    std::string error;
    ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 15),
                                            GROWN_BAD_BLOCKS, &aged, &error))
        << error;
    const std::string aged_file = station.dir + "/aged_drive";
    fs::copy_file(e2e::drive_file(station), aged_file);
    const e2e::RunResult clean = e2e::run(station, {"1"});
    EXPECT_EQ(clean.exit_code, 0) << clean.out;
    EXPECT_EQ(clean.out.find("cell test will be performed"), std::string::npos) << clean.out;

    unsigned bank = 0;
    unsigned page = 0;
    const size_t record = aged.log.find("record on block-zero page ");
    ASSERT_EQ(std::sscanf(aged.log.c_str(), "bank %u", &bank), 1);
    ASSERT_EQ(std::sscanf(aged.log.c_str() + record, "record on block-zero page %u", &page), 1);
    fs::copy_file(aged_file, e2e::drive_file(station), fs::copy_options::overwrite_existing);
    std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), &error);
    ASSERT_TRUE(drive) << error;
    // Read with normal ECC, then with Big ECC.
    drive->faults.push_back({.kind = sim::FaultKind::read_uncorrectable,
                             .bank = static_cast<int32_t>(bank),
                             .block = 0,
                             .page = static_cast<int32_t>(page),
                             .times = 2});
    ASSERT_TRUE(sim::save_drive(*drive, e2e::drive_file(station), &error)) << error;
    const e2e::RunResult forced = e2e::run(station, {"1"});
    EXPECT_EQ(forced.exit_code, 0) << forced.out;
    EXPECT_NE(forced.out.find("ERROR: bad block record corrupted (or unknown type of data found) on bank " +
                              std::to_string(bank)),
              std::string::npos)
        << forced.out;
    EXPECT_NE(forced.out.find("NAND Flash cell test will be performed, because bad block records were "
                              "corrupted.\n"),
              std::string::npos)
        << forced.out;
    ASSERT_TRUE(forced.drive);
    EXPECT_EQ(forced.drive->program.runs, 1u) << "the cell test ran";
    EXPECT_EQ(e2e_rework::what_was_lost(*forced.drive, aged), "") << forced.out;
}

// Another drive's journal is not this drive's: a new drive with other
// initial bad blocks is produced as new and the journal stays.
TEST(ReworkJournal, AnotherDrivesJournalIsLeftAlone) {
    const uint32_t build = build_under_test();
    const e2e::Station station = e2e::make_station(build, "journal_other_drive");
    e2e_rework::AgedDrive aged;
    std::string error;
    ASSERT_TRUE(e2e_rework::produce_and_age(station, e2e_rework::drive_with_factory_bad_blocks(build, 9),
                                            GROWN_BAD_BLOCKS, &aged, &error))
        << error;
    replace_faults(station, {NO_MAGIC});
    ASSERT_EQ(e2e::run(station, {"1", "L", "B1"}).exit_code, 1);
    const std::vector<fs::path> left = journals(station);
    ASSERT_EQ(left.size(), 1u);

    ASSERT_TRUE(e2e::create_drive(station, e2e_rework::drive_with_factory_bad_blocks(build, 10), &error));
    const e2e::RunResult other = e2e::run(station, {"1"});
    EXPECT_EQ(other.exit_code, 0) << other.out;
    EXPECT_EQ(other.out.find("rework journal"), std::string::npos) << other.out;
    EXPECT_EQ(journals(station), left);
}

}  // namespace
