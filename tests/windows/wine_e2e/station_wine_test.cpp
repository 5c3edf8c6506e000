// prodstation.exe under Wine runs two prodtool-sim.exe at once and records
// them as prodstation does on Linux with the Linux prodtool-sim: the same
// results lines (but for the times and run directories), the same console
// of every run and the same plain lines. Its report of a results file is the
// Linux report's, byte for byte.
//
// Run by tools/test-windows, which sets PRODTOOL_WINE and
// PRODTOOL_WINDOWS_BUILD.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "e2e_harness.h"
#include "process.h"
#include "record_line.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The launcher scripts hand this to timeout, which stops Wine after 300 seconds and kills it 5
// seconds later if it is still running.
constexpr int WINE_RUN_SECONDS = 300;

// An unset variable comes back empty, so the tests' first assert treats unset and empty alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

// Read in binary so that CR bytes reach from_windows_text unchanged; a file that cannot be opened
// reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Windows writes every line end of a text stream as CR LF.
std::string from_windows_text(const std::string& text) {
    // Only a CR directly followed by LF is dropped; a lone CR stays, so "a\r\nb\r" becomes
    // "a\nb\r".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// Results and consoles are keyed by the drive number each results line names, so the two sides are
// compared drive by drive whatever order the lines were written in.
struct StationSide {
    int exit_code = -1;
    std::vector<std::string> lines;  // the plain lines, without their times
    std::map<unsigned, json> results;
    std::map<unsigned, std::string> consoles;
};

// Without the times and run directories the lines name.
std::vector<std::string> plain_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(from_windows_text(out));
    for (std::string line; std::getline(in, line);) {
        // The first two alternatives have no group, so $1 is empty and " after 0:01:23" or " in
        // runs/..." to the line's end vanish; for "12.5 drives per hour" only the number goes,
        // leaving "drives per hour".
        line = std::regex_replace(line, std::regex(" after [0-9:]+| in runs/.*|[0-9.]+ (drives per hour)"),
                                  "$1");
        lines.push_back(line);
    }
    // Sorted because both drives run at once, so the order of their lines is not fixed.
    std::sort(lines.begin(), lines.end());
    return lines;
}

StationSide run_station(const e2e::Station& station, const std::string& program, const std::string& tool,
                        bool windows) {
    e2e::Launch launch;
    launch.directory = station.dir;
    launch.program = program;
    launch.args = {"run", "--tool", tool, "1:SWINESTATION1", "2:SWINESTATION2"};
    launch.stdin_path = "/dev/null";
    launch.stdout_path = station.dir + "/station_out.txt";
    launch.stderr_path = station.dir + "/station_err.txt";
    // Both sides get the same variable naming their own station folder, which is where
    // create_drive set up drives 1 and 2.
    launch.env = {{"PRODTOOL_DEVICE_DIR", station.dir}};
    StationSide side;
    side.exit_code = e2e::run_process(launch);
    side.lines = plain_lines(read_file(launch.stdout_path));
    // Each results line names its drive and a run directory relative to the station folder, where
    // that run's console.txt is read.
    std::istringstream results(read_file(station.dir + "/runs/results.jsonl"));
    for (std::string line; std::getline(results, line);) {
        json result = json::parse(line);
        const unsigned drive = result["drive"].get<unsigned>();
        const std::string console =
            read_file(fs::path(station.dir) / result["run_dir"].get<std::string>() / "console.txt");
        // Only the Windows console needs its CR LF line ends undone before comparing.
        side.consoles[drive] = windows ? from_windows_text(console) : console;
        // The fields that differ between runs are removed; every other field is compared whole.
        for (const char* timed : {"start", "end", "seconds", "run_dir"}) {
            result.erase(timed);
        }
        side.results[drive] = result;
    }
    return side;
}

TEST(WineStation, TwoDrivesAtOnceAsOnLinux) {
    const std::string wine = variable("PRODTOOL_WINE");
    const std::string windows_build = variable("PRODTOOL_WINDOWS_BUILD");
    ASSERT_FALSE(wine.empty() || windows_build.empty()) << "run through tools/test-windows";
    const e2e::Station on_linux = e2e::make_station(1, "wine_station_linux");
    const e2e::Station on_windows = e2e::make_station(1, "wine_station_windows");
    // The programs in a folder named as the build's, so that both sides know it.
    const fs::path programs = fs::path(on_windows.dir) / "b1";
    fs::create_directories(programs);
    // filename() flattens prodstation.exe into b1 as well, which is where the launcher starts it.
    for (const fs::path file : {"b1/prodtool-sim.exe", "b1/stationlog.dll", "prodstation/prodstation.exe"}) {
        fs::copy_file(fs::path(windows_build) / file, programs / file.filename());
    }
    const fs::path launcher = fs::path(on_windows.dir) / "launch-wine";
    // The Wine path is single-quoted, and "$@" passes the run arguments on unchanged.
    std::ofstream(launcher) << "#!/bin/sh\nexec timeout -k 5 " << WINE_RUN_SECONDS << " '" << wine
                            << "' b1/prodstation.exe \"$@\"\n";
    // owner_all includes execute, which run_process needs to start the script.
    fs::permissions(launcher, fs::perms::owner_all);
    for (const e2e::Station& station : {on_linux, on_windows}) {
        std::string error;
        ASSERT_TRUE(
            e2e::create_drive(station, R"({"build": 1, "bad_blocks": [{"bank": 3, "block": 9}]})", &error, 1))
            << error;
        ASSERT_TRUE(e2e::create_drive(station, R"({"build": 1, "banks": "0x0F0E"})", &error, 2)) << error;
    }

    const StationSide linux_side = run_station(on_linux, PRODSTATION_PROGRAM, STATION_TOOL, false);
    const StationSide windows_side = run_station(on_windows, launcher.string(), "b1/prodtool-sim.exe", true);
    // The Linux run is expected to exit with 1 here, with drive 2 failed; Windows must match
    // whatever Linux gave.
    EXPECT_EQ(linux_side.exit_code, 1);
    EXPECT_EQ(windows_side.exit_code, linux_side.exit_code);
    EXPECT_EQ(windows_side.lines, linux_side.lines);
    ASSERT_EQ(linux_side.results.size(), 2u);
    EXPECT_EQ(linux_side.results.at(1)["result"], "produced");
    EXPECT_EQ(linux_side.results.at(2)["result"], "failed");
    for (const auto& [drive, result] : linux_side.results) {
        SCOPED_TRACE(drive);
        ASSERT_TRUE(windows_side.results.count(drive));
        EXPECT_EQ(windows_side.results.at(drive).dump(1), result.dump(1));
        EXPECT_EQ(windows_side.consoles.at(drive), linux_side.consoles.at(drive));
    }
}

// A results file of several batches, so that it is parsed on more than one
// thread: runs of every outcome on eight ports over two days, a line cut off
// by a power loss, a text that a spreadsheet would run.
std::string mixed_results() {
    std::string text;
    // The day is 11 for i below 1500 and 12 after; i = 1234 gives day 11, hour 1234/60 % 24 = 20,
    // minute 1234 % 60 = 34.
    for (int i = 0; i < 3000; ++i) {
        run_record::RunRecord run;
        run.drive = i % 8 + 1;
        // Every 97th serial is a formula text rather than an SN number.
        run.serial = i % 97 == 0 ? "=HYPERLINK(\"x\")" : "SN" + std::to_string(100000 + i);
        run.options = {"L"};
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-12-%02dT%02d:%02d:00Z", 11 + i / 1500, i / 60 % 24, i % 60);
        run.start = run.end = stamp;
        run.seconds = 80 + i % 70 * 0.3;
        // i % 5 cycles through the outcome values 0 to 4; only failed runs get an exit code, stage
        // and error.
        run.result = static_cast<run_record::Outcome>(i % 5);
        if (run.result == run_record::Outcome::failed) {
            run.exit_code = 1;
            run.stage = run_record::STAGE_NAMES[i % 4];
            run.errors = {"ERROR: too many bad blocks in bank " + std::to_string(i % 32) + "=A0\t"};
        }
        run.run_dir = "runs/d" + std::to_string(i);
        for (unsigned bank = 0; bank < 8; ++bank) {
            // Eight banks per run, each with a count of bank + i % 9 and that count over 81.92;
            // for i = 10, bank 3 has 4 and 0.048828125.
            run.factory_bad.push_back({bank, run_record::Chip::high, bank + i % 9, (bank + i % 9) / 81.92});
        }
        const std::string line = run_record::results_line(run);
        // Only the first 200 characters of record 1234 are kept, so the report finds 2999 runs.
        text += i == 1234 ? line.substr(0, 200) : line;
    }
    return text;
}

struct ReportSide {
    int exit_code = -1;
    std::string out, page, table;
};

ReportSide report(const std::string& dir, const std::string& program) {
    fs::create_directories(dir + "/runs");
    // Written in binary so both programs read identical bytes.
    std::ofstream(dir + "/runs/results.jsonl", std::ios::binary) << mixed_results();
    e2e::Launch launch;
    launch.directory = dir;
    launch.program = program;
    launch.args = {"report", "--runs", "runs"};
    launch.stdin_path = "/dev/null";
    launch.stdout_path = dir + "/report_out.txt";
    launch.stderr_path = dir + "/report_err.txt";
    ReportSide side;
    side.exit_code = e2e::run_process(launch);
    // The paths the report names are the only place the two differ.
    side.out = std::regex_replace(from_windows_text(read_file(launch.stdout_path)), std::regex("\\\\"), "/");
    side.page = std::regex_replace(read_file(dir + "/runs/report.html"), std::regex("runs\\\\results"),
                                   "runs/results");
    side.table = read_file(dir + "/runs/report.csv");
    return side;
}

TEST(WineStation, ReportAsOnLinux) {
    const std::string wine = variable("PRODTOOL_WINE");
    const std::string windows_build = variable("PRODTOOL_WINDOWS_BUILD");
    ASSERT_FALSE(wine.empty() || windows_build.empty()) << "run through tools/test-windows";
    const e2e::Station on_linux = e2e::make_station(1, "wine_report_linux");
    const e2e::Station on_windows = e2e::make_station(1, "wine_report_windows");
    // Only prodstation.exe is copied here, since the report runs no tool.
    fs::copy_file(fs::path(windows_build) / "prodstation/prodstation.exe",
                  fs::path(on_windows.dir) / "prodstation.exe");
    const fs::path launcher = fs::path(on_windows.dir) / "launch-wine";
    std::ofstream(launcher) << "#!/bin/sh\nexec timeout -k 5 " << WINE_RUN_SECONDS << " '" << wine
                            << "' prodstation.exe \"$@\"\n";
    fs::permissions(launcher, fs::perms::owner_all);

    const ReportSide linux_side = report(on_linux.dir, PRODSTATION_PROGRAM);
    const ReportSide windows_side = report(on_windows.dir, launcher.string());
    ASSERT_EQ(linux_side.exit_code, 0) << read_file(on_linux.dir + "/report_err.txt");
    EXPECT_EQ(windows_side.exit_code, 0) << read_file(on_windows.dir + "/report_err.txt");
    // 3000 records less the one cut short.
    EXPECT_NE(linux_side.out.find("2999 runs: "), std::string::npos) << linux_side.out;
    EXPECT_EQ(windows_side.out, linux_side.out);
    EXPECT_EQ(windows_side.table, linux_side.table);
    EXPECT_EQ(windows_side.page, linux_side.page);
}

}  // namespace
