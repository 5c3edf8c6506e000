/*
 * Sets up and drives end-to-end runs of the tool in a scratch station directory per test.
 * make_station copies one build's simulator and station log library into a fresh directory, and
 * create_drive writes a simulated drive file there. run then clears the last run's leftovers and
 * launches the program with environment variables that point its device, logs, journals and
 * simulation settings into that directory. Afterwards it gathers the output, logged command
 * sectors, station records, dump files and the drive as it was left. The remaining helpers read
 * files, wait for text and turn recorded state into lists or text for checks.
 */
#include "e2e_harness.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "model/json.h"
#include "model/scenario.h"
#include "process.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* DUMP_PREFIXES[] = {"good", "bad"};
// The time limit handed to run_on_terminal for a run on a terminal.
constexpr int TERMINAL_RUN_SECONDS = 600;
// The command log is read back in pieces of this size.
constexpr size_t COMMAND_SECTOR_BYTES = 512;

StationRecord parse_record(const std::string& line) {
    StationRecord record;
    sim::JsonValue value;
    std::string error;
    // A line that is not JSON, or has no "call", still yields a record whose call is "unreadable:
    // " plus the line, so a test sees it rather than losing it.
    if (!sim::parse_json(line, &value, &error) || value.member("call") == nullptr) {
        record.call = "unreadable: " + line;
        return record;
    }
    record.call = value.member("call")->text;
    const sim::JsonValue* args = value.member("args");
    // Only a "write" with exactly four arguments gives stage, status and text, from items 0, 1 and
    // 3. An "initialize" gives its stage from the second argument. Any other call keeps only its
    // name.
    if (args != nullptr && record.call == "write" && args->items.size() == 4) {
        record.stage = static_cast<int>(args->items[0].number);
        record.status = static_cast<int>(args->items[1].number);
        record.text = args->items[3].text;
    } else if (args != nullptr && record.call == "initialize" && args->items.size() >= 2) {
        record.stage = static_cast<int>(args->items[1].number);
    }
    return record;
}

std::vector<std::vector<uint8_t>> read_command_sectors(const fs::path& path) {
    const std::string bytes = read_file(path);
    std::vector<std::vector<uint8_t>> sectors;
    // A trailing partial sector is dropped: 1300 bytes give two sectors, and the last 276 bytes
    // are not returned. A missing file reads as empty and gives none.
    for (size_t at = 0; at + COMMAND_SECTOR_BYTES <= bytes.size(); at += COMMAND_SECTOR_BYTES) {
        sectors.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + COMMAND_SECTOR_BYTES));
    }
    return sectors;
}

std::vector<StationRecord> read_records(const fs::path& path) {
    std::vector<StationRecord> records;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        records.push_back(parse_record(line));
    }
    return records;
}

// Matches "bad" followed only by digits, then ".bin". For "bad12.bin" (9 bytes), the first
// non-digit from index 3 is the dot at 5, which is 9 - 4. "badx.bin" fails.
bool is_dump_name(const std::string& name) {
    if (name == "good.bin" || name == "bad.bin") {
        return true;
    }
    return name.starts_with(DUMP_PREFIXES[1]) && name.ends_with(".bin") &&
           name.find_first_not_of("0123456789", 3) == name.size() - 4;
}

}  // namespace

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> built_builds() {
    std::vector<uint32_t> builds;
    // E2E_BUILDS is a semicolon-separated list, so "1;7" gives {1, 7}; std::stoul throws on an
    // entry that is not a number.
    std::istringstream list(E2E_BUILDS);
    for (std::string build; std::getline(list, build, ';');) {
        builds.push_back(static_cast<uint32_t>(std::stoul(build)));
    }
    return builds;
}

Station make_station(uint32_t build, const std::string& name) {
    const fs::path dir = fs::path(E2E_BINARY_DIR) / "e2e_scratch" / name;
    // Any earlier station of the same name is removed, so each test starts from an empty
    // directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path programs = fs::path(E2E_BINARY_DIR) / ("b" + std::to_string(build));
    for (const char* file : {"prodtool-sim", "stationlog.dll"}) {
        fs::copy_file(programs / file, dir / file, fs::copy_options::overwrite_existing);
    }
    return {dir.string(), build};
}

RunOptions with_real_program(const Station& station) {
    const fs::path programs = fs::path(E2E_BINARY_DIR) / ("b" + std::to_string(station.build));
    // run() resolves options.program against the station directory, so the real program must be
    // copied there.
    fs::copy_file(programs / "prodtool", fs::path(station.dir) / "prodtool",
                  fs::copy_options::overwrite_existing);
    RunOptions options;
    options.program = "prodtool";
    return options;
}

std::string drive_file(const Station& station, unsigned drive_number) {
    // The tool finds this file through PRODTOOL_DEVICE_DIR, which run() sets to the station
    // directory.
    return (fs::path(station.dir) / ("PHYSICALDRIVE" + std::to_string(drive_number))).string();
}

bool damage_embedded_firmware(const Station& station) {
    const fs::path path = fs::path(station.dir) / "prodtool-sim";
    std::string program = read_file(path);
    // The image must be at least 256 bytes. Its first 256 bytes locate it inside the copied
    // simulator, and the byte 100 past that start has all its bits inverted. The result is false
    // when the start is not found.
    const std::vector<uint8_t> image = build_image(station.build, "firmware_image.bin");
    const std::string image_start(image.begin(), image.begin() + 256);
    const size_t at = program.find(image_start);
    if (at == std::string::npos) {
        return false;
    }
    program[at + 100] = static_cast<char>(~program[at + 100]);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << program;
    return true;
}

bool create_drive(const Station& station, std::string_view scenario, std::string* error,
                  unsigned drive_number) {
    // On failure, error holds what the scenario parser or save_drive reported.
    const std::unique_ptr<sim::Drive> drive = sim::drive_from_scenario(scenario, error);
    return drive && sim::save_drive(*drive, drive_file(station, drive_number), error);
}

RunResult run(const Station& station, const std::vector<std::string>& args, const RunOptions& options) {
    const fs::path dir = station.dir;
    // Files read back after the run must be this run's only; a file the tool never writes then
    // reads as empty.
    for (const char* leftover :
         {"stdin.txt", "stdout.txt", "stderr.txt", "station.jsonl", "debug.log", "commands.bin"}) {
        fs::remove(dir / leftover);
    }
    const fs::path run_dir = options.read_only_directory ? dir / "run" : dir;
    // An explicit journal_dir wins. Otherwise the journals go in rework-journal under the working
    // directory: the "run" subdirectory when read_only_directory is set, else the station
    // directory.
    const fs::path journals = !options.journal_dir.empty()  ? fs::path(options.journal_dir)
                              : options.read_only_directory ? run_dir / "rework-journal"
                                                            : dir / "rework-journal";
    fs::create_directories(options.read_only_directory ? journals : run_dir);
    // Dumps left by an earlier run are removed before earlier_files is written, so a dump placed
    // through earlier_files survives for the tool to see.
    for (const fs::directory_entry& entry : fs::directory_iterator(run_dir)) {
        if (is_dump_name(entry.path().filename().string())) {
            fs::remove(entry.path());
        }
    }
    for (const auto& [name, bytes] : options.earlier_files) {
        std::ofstream(run_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(dir / "stdin.txt", std::ios::binary) << options.input;

    Launch launch;
    launch.directory = run_dir.string();
    launch.read_only_directory = options.read_only_directory;
    launch.program = (dir / options.program).string();
    launch.args = args;
    launch.stdin_path = (dir / "stdin.txt").string();
    launch.stdout_path = (dir / "stdout.txt").string();
    launch.stderr_path = (dir / "stderr.txt").string();
    launch.env = {{"PRODTOOL_DEVICE_DIR", station.dir},
                  {"PRODTOOL_STATION_LOG", (dir / "station.jsonl").string()},
                  {"PRODTOOL_DEBUG_LOG", (dir / "debug.log").string()},
                  {"PRODTOOL_REWORK_JOURNAL_DIR", journals.string()},
                  {"PRODTOOL_SIM_TIME", std::to_string(options.calendar_start)},
                  {"PRODTOOL_SIM_FAIL_ALLOCATION", std::to_string(options.failing_allocation)},
                  {"PRODTOOL_SIM_ENTROPY", options.entropy}};
    // The simulator gets a command log path only when asked, so without it commands.bin is absent
    // and result.commands is empty.
    if (options.command_log) {
        launch.env.emplace_back("PRODTOOL_SIM_COMMAND_LOG", (dir / "commands.bin").string());
    }

    RunResult result;
    if (options.on_terminal) {
        // On a terminal the scripted answers are typed in, and the program's output arrives as one
        // stream in result.out, with nothing in result.err.
        result.exit_code = run_on_terminal(launch, options.answers, TERMINAL_RUN_SECONDS, &result.out);
    } else {
        result.exit_code = run_process(launch);
        result.out = read_file(dir / "stdout.txt");
        result.err = read_file(dir / "stderr.txt");
    }
    result.commands = read_command_sectors(dir / "commands.bin");
    result.records = read_records(dir / "station.jsonl");
    for (const fs::directory_entry& entry : fs::directory_iterator(run_dir)) {
        const std::string name = entry.path().filename().string();
        if (is_dump_name(name)) {
            const std::string bytes = read_file(entry.path());
            result.dumps[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
    }
    std::string error;
    // When the drive file is absent, result.drive stays as RunResult left it.
    if (fs::exists(drive_file(station))) {
        result.drive = sim::load_drive(drive_file(station), &error);
    }
    return result;
}

std::vector<std::string> fail_records(const RunResult& result) {
    std::vector<std::string> texts;
    for (const StationRecord& record : result.records) {
        // Collects the text of "write" records with status 4, in log order.
        if (record.call == "write" && record.status == 4) {
            texts.push_back(record.text);
        }
    }
    return texts;
}

bool wait_for_text(const std::string& path, const std::string& text, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The whole file is re-read every 10 ms, and a missing file reads as empty, so the wait may
    // begin before the file exists. The text is checked before the deadline, so text already there
    // returns true even with zero seconds.
    while (read_file(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<uint8_t> build_image(uint32_t build, const std::string& name) {
    // Images are read from the source tree; a missing image gives an empty vector.
    const std::string bytes = read_file(fs::path(E2E_SOURCE_DIR) / "build_config" /
                                        ("build" + std::to_string(build)) / "images" / name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string violations_text(const sim::Drive& drive) {
    std::string text;
    for (const sim::Violation& v : drive.violations) {
        // Each violation gives one line, e.g. "command 3: " followed by its text.
        text += "command " + std::to_string(v.command) + ": " + v.what + "\n";
    }
    return text;
}

}  // namespace e2e
