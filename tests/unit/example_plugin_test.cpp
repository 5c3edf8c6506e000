// The example station log plug-in as a station runs it: one tool process per
// port, every process loading the plug-in and appending to one file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_main/station_log.h"
#include "platform/library.h"
#include "support/port_records.h"
#include "support/station_records.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// The plug-in's three entry points, looked up by name in each child.
struct Entries {
    StationInitialize initialize;
    StationWrite write;
    StationFinalize finalize;
};

// A tool process of its own: loads the plug-in afresh, waits until the
// barrier pipe opens (every writing end closed), makes its calls and ends.
pid_t start_process(const int* barrier, const std::function<void(const Entries&)>& calls) {
    // The parent gets the child's pid back at once, and only the child runs the rest. A plug-in
    // that cannot be loaded ends the child with 2, which expect_clean_end reports.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    const platform::LibraryHandle library = platform::library_load(COMPLETE_PLUGIN_PATH);
    if (library == nullptr) {
        std::_Exit(2);
    }
    const Entries entries = {
        reinterpret_cast<StationInitialize>(platform::library_symbol(library, "initialize")),
        reinterpret_cast<StationWrite>(platform::library_symbol(library, "write")),
        reinterpret_cast<StationFinalize>(platform::library_symbol(library, "finalize")),
    };
    if (barrier != nullptr) {
        // The child closes its own copy of the writing end. read then returns end of file only
        // once the parent and every other child have closed theirs too, so all children begin
        // their calls together.
        close(barrier[1]);
        char ignored;
        while (read(barrier[0], &ignored, 1) > 0) {
        }
    }
    calls(entries);
    // std::_Exit skips the exit handlers and destructors the child copied from the test process.
    std::_Exit(0);
}

void expect_clean_end(pid_t pid) {
    int status = 0;
    // Waits for that child and requires a normal exit with status 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << pid << " status " << status;
}

class ExamplePlugin : public testing::Test {
  protected:
    std::string records_path;

    void SetUp() override {
        // The path holds the test name and process id so parallel runs do not share a file. The
        // variable is set before forking, so every child's plug-in appends to this path.
        records_path = testing::TempDir() + "example_plugin_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".jsonl";
        fs::remove(records_path);
        setenv("PRODTOOL_STATION_LOG", records_path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PRODTOOL_STATION_LOG");
        fs::remove(records_path);
    }
};

// "2026-12-11T12:00:00.123Z" as a moment.
system_clock::time_point utc_moment(const std::string& text) {
    // Fields are read with sscanf and combined as days plus time of day, at millisecond precision.
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    std::sscanf(text.c_str(), "%d-%u-%uT%u:%u:%u.%uZ", &year, &month, &day, &hour, &minute, &second,
                &millisecond);
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{millisecond};
}

TEST_F(ExamplePlugin, EveryLineIsTheCallWithTheDriveTheProcessAndTheTime) {
    // Floored to milliseconds because line times carry only milliseconds; otherwise a line stamped
    // in the same millisecond would seem earlier than `before`.
    const auto before = std::chrono::floor<std::chrono::milliseconds>(system_clock::now());
    const pid_t pid = start_process(nullptr, [](const Entries& plugin) {
        // A write before initialize is still logged, with a null drive.
        plugin.write(10, 0, 0, "before initialize");
        plugin.initialize(0, 7, "127.0.0.1", 40001, 0);
        plugin.write(2, 4, 0, "Blank check\nBank 09(B2)\t\"quoted\" \\ \x01");
        plugin.finalize();
    });
    expect_clean_end(pid);
    const auto after = system_clock::now();

    const std::vector<std::string> expected_calls = {
        write_record(10, 0, "before initialize"),
        "{\"call\":\"initialize\",\"args\":[0,7,\"127.0.0.1\",40001,0]}",
        write_record(2, 4, "Blank check\\nBank 09(B2)\\t\\\"quoted\\\" \\\\ \\u0001"),
        FINALIZE_RECORD,
    };
    const std::vector<std::string> expected_drives = {"null", "7", "7", "7"};
    const std::vector<std::string> lines = read_lines(records_path);
    ASSERT_EQ(lines.size(), expected_calls.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const PluginLine line = parse_plugin_line(lines[i]);
        ASSERT_TRUE(line.tagged);
        EXPECT_EQ(line.call, expected_calls[i]);
        EXPECT_EQ(line.drive, expected_drives[i]);
        EXPECT_EQ(line.pid, static_cast<uint32_t>(pid));
        EXPECT_GE(utc_moment(line.time), before);
        EXPECT_LE(utc_moment(line.time), after);
    }
}

// A log that cannot be written (its directory gone, a full disk) loses the
// record, but the diagnostics say so.
TEST_F(ExamplePlugin, ARecordThatCannotBeAppendedIsNamedInTheDiagnostics) {
    // This path's directory does not exist, so every append fails. The child must still exit with
    // 0 and leave one diagnostics line naming the path.
    const std::string unwritable = records_path + ".missing/records.jsonl";
    const std::string diagnostics = records_path + ".debug.log";
    setenv("PRODTOOL_STATION_LOG", unwritable.c_str(), 1);
    setenv("PRODTOOL_DEBUG_LOG", diagnostics.c_str(), 1);
    const pid_t pid =
        start_process(nullptr, [](const Entries& plugin) { plugin.write(2, 4, 0, "Flash test fail"); });
    expect_clean_end(pid);
    unsetenv("PRODTOOL_DEBUG_LOG");
    const std::vector<std::string> lines = read_lines(diagnostics);
    fs::remove(diagnostics);
    EXPECT_EQ(lines,
              std::vector<std::string>{"station log " + unwritable + ": a record could not be appended"});
}

TEST_F(ExamplePlugin, LinesOfToolsOnSeveralPortsNeverSplitOneAnother) {
    constexpr int PORTS = 8;
    constexpr int RECORDS = 100;
    int barrier[2];
    // The pipe is the barrier: children block on it until the parent closes both ends after all
    // eight are started.
    ASSERT_EQ(pipe(barrier), 0);
    std::map<std::string, uint32_t> process_of_drive;
    for (int drive = 0; drive < PORTS; ++drive) {
        // Drive numbers are kept as text keys to match the drive field parsed back from each line.
        process_of_drive[std::to_string(drive)] = start_process(barrier, [drive](const Entries& plugin) {
            plugin.initialize(0, drive, "127.0.0.1", 40001, 0);
            const std::string trail = long_trail(drive).text;
            for (int record = 0; record < RECORDS; ++record) {
                plugin.write(2, 4, 0, trail.c_str());
            }
            plugin.finalize();
        });
    }
    close(barrier[0]);
    close(barrier[1]);
    for (const auto& [drive, pid] : process_of_drive) {
        expect_clean_end(static_cast<pid_t>(pid));
    }
    // Each port's 100 long records must appear as whole lines tagged with its own process.
    expect_whole_lines_of_every_port(records_path, process_of_drive, RECORDS);
}

}  // namespace
