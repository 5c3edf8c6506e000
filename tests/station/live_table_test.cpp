// prodstation on a terminal (a pseudo terminal given by script(1)): the live
// table shows each drive's question on its row, the keys the table names
// answer it for that drive alone, and Ctrl-C ends the runs still going, which
// the table and the results file call cut short.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "e2e_harness.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int DEADLINE_SECONDS = 120;
constexpr char TERMINAL_RUNNER[] = "/usr/bin/script";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the screen shows the text after `from`; the position after it.
size_t wait_for_screen(const std::string& path, const std::string& text, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DEADLINE_SECONDS);
    for (;;) {
        const size_t at = read_file(path).find(text, from);
        if (at != std::string::npos) {
            return at + text.size();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << read_file(path);
            return std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Terminal {
    int pid = -1;
    std::string screen_path;
    std::ofstream keys;
};

// prodstation on a wide pseudo terminal whose keyboard is `keys`.
void start_on_terminal(const e2e::Station& station, const std::string& station_args, Terminal* terminal) {
    e2e::Launch launch;
    launch.directory = station.dir;
    launch.program = TERMINAL_RUNNER;
    launch.args = {"-qec",
                   std::string("stty cols 200 rows 40; exec ") + PRODSTATION_PROGRAM + " " + station_args,
                   "/dev/null"};
    launch.stdin_path = station.dir + "/keyboard";
    launch.stdout_path = station.dir + "/screen.txt";
    launch.stderr_path = station.dir + "/screen_err.txt";
    // The rework journals of the station's own, not those beside the shared tool.
    launch.env = {{"PRODTOOL_DEVICE_DIR", station.dir},
                  {"PRODTOOL_REWORK_JOURNAL_DIR", station.dir + "/rework-journal"}};
    ASSERT_TRUE(e2e::make_named_pipe(launch.stdin_path));
    terminal->pid = e2e::start_process(launch);
    ASSERT_GT(terminal->pid, 0);
    terminal->keys.open(launch.stdin_path, std::ios::binary);
    terminal->screen_path = launch.stdout_path;
}

void press(Terminal* terminal, const std::string& keys) {
    terminal->keys << keys << std::flush;
}

int wait_for_end(const Terminal& terminal) {
    bool ended = false;
    const int exit_code = e2e::wait_process(terminal.pid, DEADLINE_SECONDS, &ended);
    if (!ended) {
        ADD_FAILURE() << "prodstation did not end:\n" << read_file(terminal.screen_path);
        e2e::signal_process(terminal.pid, SIGKILL);
        e2e::wait_process(terminal.pid, -1, &ended);
    }
    return exit_code;
}

const char SWAP[] = "drive 1: swap the drive, then Enter starts its next run";

// prodstation --repeat on drive 1, a drive made from the scenario.
e2e::Station start_repeat_session(const std::string& name, const std::string& scenario, Terminal* terminal) {
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, name);
    std::string error;
    EXPECT_TRUE(e2e::create_drive(station, scenario, &error, 1)) << error;
    start_on_terminal(station, std::string("run --repeat --runs runs --tool ") + STATION_TOOL + " 1",
                      terminal);
    return station;
}

std::vector<json> results_in_order(const e2e::Station& station) {
    std::vector<json> results;
    std::istringstream lines(read_file(station.dir + "/runs/results.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        results.push_back(json::parse(line));
    }
    return results;
}

std::map<unsigned, json> results_by_drive(const e2e::Station& station) {
    std::map<unsigned, json> results;
    for (const json& result : results_in_order(station)) {
        results[result["drive"].get<unsigned>()] = result;
    }
    return results;
}

// Drive 1 is reworked and asks for the jumper at its end; drive 2, in
// operator mode, asks for its flash test count at its start and is left
// unanswered until Ctrl-C.
TEST(LiveTable, AnswersOneDrivesJumperQuestionAndCtrlCCutsTheOtherShort) {
    if (!fs::exists(TERMINAL_RUNNER)) {
        GTEST_SKIP() << "no script(1) to give prodstation a terminal";
    }
    const e2e::Station station = e2e::make_station(STATION_TEST_BUILD, "station_live_table");
    for (const unsigned drive : {1u, 2u}) {
        std::string error;
        ASSERT_TRUE(e2e::create_drive(station, R"({"build": 1})", &error, drive)) << error;
    }
    ASSERT_EQ(e2e::run(station, {"1"}).exit_code, 0) << "drive 1's first production";

    Terminal terminal;
    start_on_terminal(station, std::string("run --runs runs --tool ") + STATION_TOOL + " 1 2:L", &terminal);
    ASSERT_GT(terminal.pid, 0);
    size_t seen = wait_for_screen(terminal.screen_path, "? Flash BIST count =");
    seen = wait_for_screen(terminal.screen_path, "? change the jumper setting (factory mode -> normal mode)",
                           seen);
    // The first question took the keys: Tab moves them to drive 1's.
    press(&terminal, "\t");
    seen = wait_for_screen(terminal.screen_path, "drive 1: Enter to go on", seen);
    press(&terminal, "\r");
    seen = wait_for_screen(terminal.screen_path, "produced after", seen);
    wait_for_screen(terminal.screen_path, "drive 2: type the count, then Enter", seen);
    press(&terminal, "\x03");
    EXPECT_EQ(wait_for_end(terminal), 1) << read_file(terminal.screen_path);

    const std::string screen = read_file(terminal.screen_path);
    EXPECT_NE(screen.find("cut short after"), std::string::npos) << screen;
    EXPECT_NE(screen.find("produced 1, failed 0, yield 100.0%"), std::string::npos) << screen;
    std::map<unsigned, json> results = results_by_drive(station);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1]["result"], "produced");
    EXPECT_EQ(results[2]["result"], "cut short");
    EXPECT_EQ(results[2]["exit_code"], 1);
    const std::string drive_1 =
        read_file(station.dir + "/" + results[1]["run_dir"].get<std::string>() + "/console.txt");
    EXPECT_NE(drive_1.find("[press any key]\n"), std::string::npos) << drive_1;
}

// With --repeat a drive's row waits for the next drive: Enter starts it (here
// the same drive again, so a rework that asks for the jumper), q ends the
// session once every row waits.
TEST(LiveTable, RepeatStartsTheNextRunOnEnterAndQEndsTheSession) {
    if (!fs::exists(TERMINAL_RUNNER)) {
        GTEST_SKIP() << "no script(1) to give prodstation a terminal";
    }
    Terminal terminal;
    const e2e::Station station = start_repeat_session("station_repeat", R"({"build": 1})", &terminal);
    ASSERT_GT(terminal.pid, 0);
    size_t seen = wait_for_screen(terminal.screen_path, SWAP);
    press(&terminal, "\r");
    seen = wait_for_screen(terminal.screen_path, "? change the jumper setting", seen);
    press(&terminal, "q");  // not while a drive is at work
    press(&terminal, "\r");
    wait_for_screen(terminal.screen_path, SWAP, seen);
    press(&terminal, "q");
    EXPECT_EQ(wait_for_end(terminal), 0) << read_file(terminal.screen_path);

    const std::vector<json> results = results_in_order(station);
    ASSERT_EQ(results.size(), 2u);
    for (const json& result : results) {
        EXPECT_EQ(result["result"], "produced");
    }
    EXPECT_NE(results[0]["run_dir"], results[1]["run_dir"]);
    EXPECT_NE(read_file(terminal.screen_path).find("produced 2, failed 0"), std::string::npos);
}

// The first run on the port fails (its link drops once in the SATA/SDRAM
// test), the next one on the same port produces the drive: the session still
// ends with exit code 1, since a drive of it failed.
TEST(LiveTable, AFailedRunBeforeAProducedOneFailsTheSession) {
    if (!fs::exists(TERMINAL_RUNNER)) {
        GTEST_SKIP() << "no script(1) to give prodstation a terminal";
    }
    Terminal terminal;
    const e2e::Station station = start_repeat_session(
        "station_repeat_after_failure",
        R"({"build": 1, "faults": [{"kind": "link_transfer_fail", "value": 5, "times": 1}]})", &terminal);
    ASSERT_GT(terminal.pid, 0);
    size_t seen = wait_for_screen(terminal.screen_path, SWAP);
    press(&terminal, "\r");
    seen = wait_for_screen(terminal.screen_path, "produced after", seen);
    wait_for_screen(terminal.screen_path, SWAP, seen);
    press(&terminal, "q");
    EXPECT_EQ(wait_for_end(terminal), 1) << read_file(terminal.screen_path);

    std::vector<std::string> outcomes;
    for (const json& result : results_in_order(station)) {
        outcomes.push_back(result["result"]);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "produced"}));
}

// Ctrl-C while the drive waits to be swapped, with Enter right behind it:
// no next run starts, which no Ctrl-C would then reach; the session ends.
TEST(LiveTable, EnterRightAfterCtrlCStartsNoRun) {
    if (!fs::exists(TERMINAL_RUNNER)) {
        GTEST_SKIP() << "no script(1) to give prodstation a terminal";
    }
    Terminal terminal;
    const e2e::Station station =
        start_repeat_session("station_enter_after_ctrl_c", R"({"build": 1})", &terminal);
    ASSERT_GT(terminal.pid, 0);
    wait_for_screen(terminal.screen_path, SWAP);
    press(&terminal, "\x03\r");
    EXPECT_EQ(wait_for_end(terminal), 0) << read_file(terminal.screen_path);
    EXPECT_EQ(results_in_order(station).size(), 1u);
}

}  // namespace
