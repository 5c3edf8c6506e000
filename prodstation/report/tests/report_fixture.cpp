/*
 * Builds the run records and results text the report tests feed in, and calls the report the way
 * the station program does. make_run fills every field with fixed values so a test sets only what
 * it checks. shift_run derives each run's outcome, times, serial and factory-bad blocks from its
 * port and slot alone, so station_results_file gives the same text on every call. report captures
 * what run_report prints in string streams. fresh_scratch_dir gives each test an emptied directory
 * named by its suite and test.
 */
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "run_report.h"

namespace station_report {

namespace {

// A time on 2026-12-11 counted in minutes after 08:00, with the seconds spread by a factor of 7:
// 75 gives 09:15:45, because 75*7 = 525 and 525 % 60 = 45.
std::string stamp(int minutes_after_eight) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-11T%02d:%02d:%02dZ", 8 + minutes_after_eight / 60,
                  minutes_after_eight % 60, (minutes_after_eight * 7) % 60);
    return text;
}

struct Failure {
    const char* stage;
    const char* error;
};

constexpr Failure FAILURES[] = {
    {"flash test", "ERROR: too many bad blocks in bank 5=B1\t"},
    {"download", "ERROR: data corruption. see good.bin and bad.bin"},
    {"module test", "ERROR: bank configuration error (must be 00FF)"},
    {"SATA/SDRAM test", "ERROR: SATA/SDRAM test failure (data corruption)"},
    {"flash test", "ERROR: too many bad blocks in bank 2=C0\t"},
};

constexpr Failure LINK_FAILURE = {"download", "ERROR: no response from drive\t\t"};

// The serial number is slot*8+drive, so drive 1 in slot 2 is 17, which fails because 17 % 17 == 0.
// Later outcome rules win over earlier ones, so a failing run can still become a timing test, a
// cut-short run or a station fault.
RunRecord shift_run(int drive, int slot) {
    const int serial_number = slot * 8 + drive;
    const int start = slot * 12 + drive % 3;
    // Port 6 has a worn socket: a third of its runs fail on the link.
    const bool link_fails = drive == 6 && slot % 3 == 0;
    const bool fails = link_fails || serial_number % 17 == 0;
    Outcome result = fails ? Outcome::failed : Outcome::produced;
    if (drive == 8 && slot % 10 == 4) {
        result = Outcome::timing_test_done;
    }
    if (drive == 3 && slot == 11) {
        result = Outcome::cut_short;
    }
    if (drive == 2 && (slot == 5 || slot == 6)) {
        result = Outcome::station_fault;
    }
    // Failed runs take 20 to 69 s; the rest take 83 s plus steps of 0.7 s, so serial 12 gives 83 +
    // 2*0.7 = 84.4 s. The end stamp adds the whole minutes.
    const double seconds =
        result == Outcome::failed ? 20.0 + serial_number % 50 : 83.0 + serial_number % 5 * 0.7;
    RunRecord run = make_run(drive, result, stamp(start + static_cast<int>(seconds) / 60), seconds);
    run.start = stamp(start);
    run.serial = "SN" + std::to_string(100000 + serial_number);
    if (result == Outcome::failed) {
        const Failure& failure = link_fails ? LINK_FAILURE : FAILURES[serial_number % 5];
        run.stage = failure.stage;
        run.errors = {failure.error};
        run.exit_code = 1;
    }
    // A station fault loses its serial and returns before any factory-bad blocks are added.
    if (result == Outcome::station_fault) {
        run.serial.reset();
        run.errors = {"ERROR: cannot open target drive 2"};
        run.exit_code = 1;
        return run;
    }
    for (unsigned bank = 0; bank < 8; ++bank) {
        for (Chip chip : {Chip::low, Chip::high}) {
            // Bank 5's high chip gets 60 more blocks than the others. For serial 9, bank 5, high:
            // 4 + 3 + (63+15) % 9 = 13, plus 60 gives 73, or 73*100/8192 ≈ 0.89 percent.
            const unsigned blocks = 4 + bank % 4 * 3 + (serial_number * 7 + bank * 3) % 9 +
                                    (bank == 5 && chip == Chip::high ? 60 : 0);
            run.factory_bad.push_back({bank, chip, blocks, blocks * 100.0 / 8192});
        }
    }
    return run;
}

}  // namespace

RunRecord make_run(int drive, Outcome result, const std::string& end, double seconds) {
    RunRecord run;
    run.drive = drive;
    run.serial = "SN0001";
    run.build = "1";
    run.fw_revision = "R1.0";
    run.model = "FACTORY SSD 64";
    run.options = {"L", "B2"};
    run.start = "2026-12-11T12:00:00Z";
    run.end = end;
    run.seconds = seconds;
    run.exit_code = result == Outcome::produced || result == Outcome::timing_test_done ? 0 : 1;
    run.result = result;
    run.run_dir = "runs/20261211-120000-d" + std::to_string(drive);
    return run;
}

ReportData report_data(const std::vector<RunRecord>& runs) {
    ReportData data;
    for (const RunRecord& run : runs) {
        data.take(run);
    }
    return data;
}

std::string station_results_file() {
    std::string file;
    for (int slot = 0; slot < 24; ++slot) {
        for (int drive = 1; drive <= 8; ++drive) {
            file += results_line(shift_run(drive, slot));
        }
        // After slot 12, a record cut to 120 characters is added. The file then holds 192 runs
        // from 24 slots of 8 ports, plus one damaged line.
        if (slot == 12) {
            file += results_line(shift_run(1, 99)).substr(0, 120) + "\n";
        }
    }
    return file;
}

ReportCall report(const std::filesystem::path& runs_dir, const std::optional<std::filesystem::path>& html,
                  const std::optional<std::filesystem::path>& csv) {
    std::ostringstream out, err;
    const int code = run_report(runs_dir, html, csv, out, err);
    return {code, out.str(), err.str()};
}

// This must be called inside a running test, because the name comes from it. The old directory is
// removed so that files from an earlier run cannot reach this one.
std::filesystem::path fresh_scratch_dir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(REPORT_SCRATCH_DIR) / test->test_suite_name() / test->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string read_text(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as written, so two reads compare byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Each search starts one past the last match, so overlapping matches count: "aa" stands twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace station_report
