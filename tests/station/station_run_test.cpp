// prodstation run with eight simulated drives at once, not on a terminal:
// every drive's result in its line and in the results file, every run's
// console, station records and dump files in its own directory.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e_harness.h"
#include "model/drive.h"
#include "process.h"
#include "result_line.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int DEADLINE_SECONDS = 120;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Drive {
    unsigned number;
    std::string scenario_members;  // beyond the build
    std::string argument;          // as prodstation gets it
    std::string result;
    json stage;         // null, or the stage it failed in
    std::string error;  // the start of its first "ERROR: " line
};

const std::vector<Drive> EIGHT_DRIVES = {
    {1, "", "1:SGOODDRIVE0001", "produced", nullptr, ""},
    {2, R"(, "bad_blocks": [{"bank": 0, "chip": "low", "block": 5}, {"bank": 0, "chip": "low", "block": 6}])",
     "2", "produced", nullptr, ""},
    {3, "", "3", "produced", nullptr, ""},  // produced once before: reworked
    {4, R"(, "faults": [{"kind": "read_differs", "bank": 8, "block": 0, "page": 0, "value": 100}])", "4",
     "failed", "flash test", "ERROR: data corruption. see good.bin and bad.bin"},
    {5, R"(, "faults": [{"kind": "scan_extra_bad", "bank": 9, "value": 320}])", "5", "failed", "flash test",
     "ERROR: too many bad blocks in "},
    // The tool takes any option that begins with T for the timing test.
    {6, "", "6:Tfull", "timing test done", nullptr, ""},
    {7, R"(, "banks": "0x0F0E")", "7", "failed", "module test", "ERROR: bank configuration error"},
    // The drive's link is lost during the download, as when it is pulled.
    {8, R"(, "faults": [{"kind": "link_transfer_fail", "value": 16000, "times": 0}])", "8", "failed",
     "download", "ERROR: no response from drive"},
};

struct StationRun {
    int exit_code = -1;
    std::string out;
    std::vector<json> results;
};

// prodstation with the arguments in the station's directory, its standard
// input empty, not on a terminal.
e2e::Launch station_launch(const e2e::Station& station, const std::vector<std::string>& args) {
    e2e::Launch launch;
    launch.directory = station.dir;
    launch.program = PRODSTATION_PROGRAM;
    launch.args = args;
    launch.stdin_path = "/dev/null";
    launch.stdout_path = station.dir + "/station_out.txt";
    launch.stderr_path = station.dir + "/station_err.txt";
    // The rework journals of the station's own, not those beside the shared tool.
    launch.env = {{"PRODTOOL_DEVICE_DIR", station.dir},
                  {"PRODTOOL_REWORK_JOURNAL_DIR", station.dir + "/rework-journal"}};
    return launch;
}

// Waits for the started station at most DEADLINE_SECONDS; -1 (and it is
// killed) when it does not end by then.
int wait_for_station(int pid) {
    bool ended = false;
    const int exit_code = e2e::wait_process(pid, DEADLINE_SECONDS, &ended);
    if (!ended) {
        ADD_FAILURE() << "prodstation did not end";
        e2e::signal_process(pid, SIGKILL);
        e2e::wait_process(pid, -1, &ended);
    }
    return exit_code;
}

std::vector<json> results_of(const e2e::Station& station) {
    std::vector<json> results;
    const fs::path path = station.dir + "/runs/results.jsonl";
    std::istringstream lines(fs::is_regular_file(path) ? read_file(path) : "");
    for (std::string line; std::getline(lines, line);) {
        results.push_back(json::parse(line));
    }
    return results;
}

StationRun run_station(const e2e::Station& station, const e2e::Launch& launch) {
    StationRun run;
    run.exit_code = wait_for_station(e2e::start_process(launch));
    run.out = read_file(launch.stdout_path) + read_file(launch.stderr_path);
    run.results = results_of(station);
    return run;
}

StationRun run_station(const e2e::Station& station, const std::vector<std::string>& args) {
    return run_station(station, station_launch(station, args));
}

e2e::Station eight_drives(const std::string& name) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, name);
    for (const Drive& drive : EIGHT_DRIVES) {
        std::string error;
        EXPECT_TRUE(
            e2e::create_drive(station, "{\"build\": 1" + drive.scenario_members + "}", &error, drive.number))
            << error;
    }
    EXPECT_EQ(e2e::run(station, {"3"}).exit_code, 0) << "drive 3's first production";
    return station;
}

std::vector<std::string> station_args() {
    std::vector<std::string> args = {"run", "--runs", "runs", "--tool", STATION_TOOL};
    for (const Drive& drive : EIGHT_DRIVES) {
        args.push_back(drive.argument);
    }
    return args;
}

void expect_result(const json& result, const Drive& drive, const fs::path& station_dir) {
    SCOPED_TRACE(result.dump());
    EXPECT_EQ(result["result"], drive.result);
    EXPECT_EQ(result["stage"], drive.stage);
    EXPECT_EQ(result["build"], std::to_string(STATION_TEST_BUILD));
    EXPECT_EQ(result["fw_revision"], "1916");
    EXPECT_EQ(result["exit_code"], drive.result == "failed" ? 1 : 0);
    const fs::path run_dir = station_dir / result["run_dir"].get<std::string>();
    EXPECT_TRUE(result["run_dir"].get<std::string>().starts_with("runs/"));
    EXPECT_TRUE(result["run_dir"].get<std::string>().ends_with("-d" + std::to_string(drive.number)));
    EXPECT_NE(read_file(run_dir / "stationlog.jsonl").find("\"initialize\""), std::string::npos);
    const std::string console = read_file(run_dir / "console.txt");
    EXPECT_NE(console.find("SATA/SDRAM test 100%"), std::string::npos) << console;
    if (drive.error.empty()) {
        EXPECT_TRUE(result["errors"].empty());
        EXPECT_TRUE(result["fail_record"].is_null());
    } else {
        ASSERT_FALSE(result["errors"].empty());
        EXPECT_TRUE(result["errors"][0].get<std::string>().starts_with(drive.error));
        EXPECT_TRUE(result["fail_record"].is_string());
    }
    EXPECT_EQ(fs::exists(run_dir / "bad.bin"), drive.number == 4);
    EXPECT_EQ(fs::exists(run_dir / "good.bin"), drive.number == 4);
}

TEST(StationRun, EightDrivesAtOnceEachAccountedFor) {
    const e2e::Station station = eight_drives("station_eight_drives");
    const StationRun run = run_station(station, station_args());
    EXPECT_EQ(run.exit_code, 1) << run.out;
    ASSERT_EQ(run.results.size(), EIGHT_DRIVES.size()) << run.out;
    std::map<unsigned, json> by_drive;
    for (const json& result : run.results) {
        by_drive[result["drive"].get<unsigned>()] = result;
    }
    for (const Drive& drive : EIGHT_DRIVES) {
        SCOPED_TRACE(drive.number);
        ASSERT_TRUE(by_drive.count(drive.number));
        expect_result(by_drive[drive.number], drive, station.dir);
        const std::string ended = "drive " + std::to_string(drive.number) + ": " + drive.result;
        EXPECT_NE(run.out.find(ended), std::string::npos) << run.out;
    }
    EXPECT_EQ(by_drive[1]["serial"], "GOODDRIVE0001");
    EXPECT_EQ(by_drive[1]["options"], json::array({"SGOODDRIVE0001"}));
    EXPECT_EQ(by_drive[6]["options"], json::array({"Tfull"}));
    EXPECT_EQ(by_drive[2]["factory_bad"][0],
              json::parse(R"({"bank":0,"chip":"low","blocks":2,"percent":0.02})"));
    EXPECT_EQ(by_drive[2]["factory_bad"].size(), 16u) << "both chips of the eight banks";
    EXPECT_NE(run.out.find("produced 3, failed 4, yield 42.9%"), std::string::npos) << run.out;

    // The report of the same runs: a page and a row of the table per run.
    const StationRun report = run_station(station, {"report", "--runs", "runs"});
    EXPECT_EQ(report.exit_code, 0) << report.out;
    const std::string page = read_file(station.dir + "/runs/report.html");
    EXPECT_NE(page.find("<svg"), std::string::npos);
    const std::string table = read_file(station.dir + "/runs/report.csv");
    EXPECT_TRUE(table.starts_with("drive,")) << table;
    for (const json& result : run.results) {
        EXPECT_NE(table.find(result["run_dir"].get<std::string>()), std::string::npos) << table;
    }
}

TEST(StationRun, EveryDriveProducedEndsWithExitCodeZero) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_all_produced");
    for (const unsigned drive : {1u, 2u}) {
        std::string error;
        EXPECT_TRUE(e2e::create_drive(station, R"({"build": 1})", &error, drive)) << error;
    }
    const StationRun run =
        run_station(station, {"run", "--runs", "runs", "--tool", STATION_TOOL, "1", "2", "--", "L", "B0"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    ASSERT_EQ(run.results.size(), 2u);
    for (const json& result : run.results) {
        EXPECT_EQ(result["result"], "produced");
        EXPECT_EQ(result["options"], json::array({"L", "B0"}));
    }
}

// A produced drive whose line the results file does not take: the station
// says so on the drive's line and does not end as if all were recorded.
TEST(StationRun, ARunWhoseLineCannotBeWrittenFailsTheSession) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_results_unwritable");
    std::string error;
    ASSERT_TRUE(e2e::create_drive(station, R"({"build": 1})", &error, 1)) << error;
    fs::create_directories(station.dir + "/runs/results.jsonl");
    const StationRun run = run_station(station, {"run", "--runs", "runs", "--tool", STATION_TOOL, "1"});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("drive 1: produced after "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; ERROR: the station cannot write runs/results.jsonl"), std::string::npos)
        << run.out;
}

TEST(StationRun, AToolThatCannotStartIsAFailedRun) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_tool_missing");
    const StationRun run =
        run_station(station, {"run", "--runs", "runs", "--tool", station.dir + "/no-such-tool", "1"});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    ASSERT_EQ(run.results.size(), 1u) << run.out;
    EXPECT_EQ(run.results[0]["result"], "failed");
    EXPECT_EQ(run.results[0]["errors"][0],
              "ERROR: the station cannot start " + station.dir + "/no-such-tool: No such file or directory");
    EXPECT_NE(run.out.find("drive 1: failed"), std::string::npos) << run.out;
}

TEST(StationRun, ADriveNamedTwiceOrNoNumberIsRefused) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_bad_drives");
    for (const std::vector<std::string>& drives : {std::vector<std::string>{"1", "1"}, {"x"}, {"2:"}}) {
        std::vector<std::string> args = {"run", "--runs", "runs", "--tool", STATION_TOOL};
        args.insert(args.end(), drives.begin(), drives.end());
        const StationRun run = run_station(station, args);
        EXPECT_EQ(run.exit_code, 1) << run.out;
        EXPECT_NE(run.out.find("is no drive"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(station.dir + "/runs/results.jsonl"));
    }
}

std::string run_console(const e2e::Station& station, const json& result) {
    return read_file(station.dir + "/" + result["run_dir"].get<std::string>() + "/console.txt");
}

// Path variables given relative to the station's directory name it for every
// tool, though each works in its own run directory: the drive is found, and
// a rework interrupted in one run (its first bank's block zero reads back
// wrong once) is taken back by the next. The drive's factory bad blocks tell
// its journal from any other.
TEST(StationRun, RelativePathVariablesNameTheStationsDirectory) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_relative_paths");
    std::string error;
    ASSERT_TRUE(e2e::create_drive(
        station, R"({"build": 1, "bad_block_density": {"per_mille": 2, "seed": 3}})", &error, 1))
        << error;
    ASSERT_EQ(e2e::run(station, {"1"}).exit_code, 0) << "the drive's first production";
    std::unique_ptr<sim::Drive> drive = sim::load_drive(e2e::drive_file(station), &error);
    ASSERT_TRUE(drive) << error;
    drive->faults = {{.kind = sim::FaultKind::read_differs, .bank = 0, .block = 0, .page = 1, .times = 1}};
    ASSERT_TRUE(sim::save_drive(*drive, e2e::drive_file(station), &error)) << error;

    e2e::Launch launch = station_launch(station, {"run", "--runs", "runs", "--tool", STATION_TOOL, "1"});
    launch.env = {{"PRODTOOL_DEVICE_DIR", "."}, {"PRODTOOL_REWORK_JOURNAL_DIR", "journals"}};
    const StationRun interrupted = run_station(station, launch);
    ASSERT_EQ(interrupted.results.size(), 1u) << interrupted.out;
    EXPECT_EQ(interrupted.results[0]["result"], "failed") << run_console(station, interrupted.results[0]);
    EXPECT_FALSE(fs::is_empty(station.dir + "/journals"));

    const StationRun again = run_station(station, launch);
    ASSERT_EQ(again.results.size(), 2u) << again.out;
    EXPECT_EQ(again.results[1]["result"], "produced");
    const std::string console = run_console(station, again.results[1]);
    EXPECT_NE(console.find("rework journal found: runtime bad blocks and serial number taken back"),
              std::string::npos)
        << console;
}

// However the station's process was left by whoever started it, the tool on
// the first port gets its output to the station and its end is seen.
TEST(StationRun, ProducesWhateverProcessStateItStartsIn) {
    struct Start {
        const char* what;
        const char* name;
        bool sigchld_ignored;
        bool standard_streams_closed;
    };
    const Start starts[] = {
        {"SIGCHLD ignored, as inherited", "station_start_sigchld_ignored", true, false},
        {"standard input and output closed", "station_start_streams_closed", false, true},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, start.name);
        std::string error;
        ASSERT_TRUE(e2e::create_drive(station, R"({"build": 1})", &error, 1)) << error;
        e2e::Launch launch = station_launch(station, {"run", "--runs", "runs", "--tool", STATION_TOOL, "1"});
        if (start.sigchld_ignored) {
            launch.args.insert(launch.args.begin(), {"--ignore-signal=CHLD", launch.program});
            launch.program = "/usr/bin/env";
        }
        if (start.standard_streams_closed) {
            launch.stdin_path.clear();
            launch.stdout_path.clear();
        }
        const StationRun run = run_station(station, launch);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        ASSERT_EQ(run.results.size(), 1u) << run.out;
        EXPECT_EQ(run.results[0]["result"], "produced");
        EXPECT_EQ(run.results[0]["fw_revision"], "1916");
        const std::string console = run_console(station, run.results[0]);
        EXPECT_NE(console.find("SATA/SDRAM test 100%"), std::string::npos) << console;
        EXPECT_EQ(console.find("drive 1"), std::string::npos) << "the station's own output: " << console;
    }
}

// A tool that takes the first Ctrl-C (here as SIGTERM to the station) for
// itself and goes on: the next one reaches it again and ends it.
TEST(StationRun, ASecondInterruptionReachesAToolStillRunning) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_second_interruption");
    const std::string tool = station.dir + "/stubborn-tool";
    const std::string log = tool + ".log";
    std::ofstream(tool) << "#!/bin/sh\n"
                           "trap 'trap - INT; echo once >> \"$0.log\"' INT\n"
                           "echo armed >> \"$0.log\"\n"
                           "while :; do sleep 0.1; done\n";
    fs::permissions(tool, fs::perms::owner_all);
    const int pid =
        e2e::start_process(station_launch(station, {"run", "--runs", "runs", "--tool", tool, "1"}));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(e2e::wait_for_text(log, "armed", DEADLINE_SECONDS));
    ASSERT_TRUE(e2e::signal_process(pid, SIGTERM));
    ASSERT_TRUE(e2e::wait_for_text(log, "once", DEADLINE_SECONDS));
    ASSERT_TRUE(e2e::signal_process(pid, SIGTERM));
    EXPECT_EQ(wait_for_station(pid), 1);
    const std::vector<json> results = results_of(station);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["result"], "cut short");
}

// A run directory's name already taken in a way a look before making it
// does not see (a link to nowhere, as another session may have just made a
// name its own): the run takes the next name instead of failing or sharing.
TEST(StationRun, ARunDirectoryNameTakenIsPassedOver) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_run_dir_taken");
    std::string error;
    ASSERT_TRUE(e2e::create_drive(station, R"({"build": 1})", &error, 1)) << error;
    fs::create_directories(station.dir + "/runs");
    // Every name the run can get while the test runs.
    const auto now = std::chrono::system_clock::now();
    for (int second = -2; second <= DEADLINE_SECONDS; ++second) {
        const std::string name =
            station::time_text(now + std::chrono::seconds(second), "%Y%m%d-%H%M%S") + "-d1";
        fs::create_directory_symlink("nowhere", station.dir + "/runs/" + name);
    }
    const StationRun run = run_station(station, {"run", "--runs", "runs", "--tool", STATION_TOOL, "1"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    ASSERT_EQ(run.results.size(), 1u) << run.out;
    EXPECT_EQ(run.results[0]["result"], "produced") << run.results[0]["errors"];
    EXPECT_TRUE(run.results[0]["run_dir"].get<std::string>().ends_with("-d1-2")) << run.results[0]["run_dir"];
}

}  // namespace
