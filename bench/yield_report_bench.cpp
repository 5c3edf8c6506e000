// The yield report over a results file of a million runs (1 GB), side by
// side in one run with reading the same file (cat) and with a generic JSON
// command-line tool counting its produced runs (jq). Each is a process of
// its own, timed by its CPU time (user and system, which does not grow while
// it waits for a core on a loaded machine) and by the wall clock, with its
// peak memory. The report must take at most a tenth of jq's time and its
// memory must not grow with the runs; the last lines say whether it does.
//
// Beside them: the reader alone over lines built to slow it (nested
// brackets, record starts that never end) of two sizes, whose time per byte
// must be the same.
//
// YIELD_REPORT_BENCH_RUNS sets the number of runs (default 1,000,000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "record_line.h"
#include "results_reader.h"

namespace {

namespace fs = std::filesystem;
using run_record::Outcome;
using run_record::RunRecord;

constexpr double LEAST_SPEED_UP = 10;
constexpr double MOST_REPORT_MIB = 150;

struct Child {
    double cpu_seconds = 0;
    double wall_seconds = 0;
    double max_rss_mib = 0;
    int status = -1;
};

std::map<std::string, Child> measured;

size_t runs_asked() {
    const char* runs = std::getenv("YIELD_REPORT_BENCH_RUNS");
    return runs != nullptr ? std::stoul(runs) : 1'000'000;
}

// A day shift on eight ports, over and over: mostly produced, failures in
// every stage, timing tests, runs cut short and station faults, every run
// with the factory-bad blocks of its sixteen chips.
RunRecord shift_run(size_t index) {
    RunRecord run;
    run.drive = static_cast<int>(index % 8 + 1);
    const size_t minute = index / 8 * 2;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2026-12-%02zuT%02zu:%02zu:%02zuZ", 1 + minute / 1440 % 28,
                  minute / 60 % 24, minute % 60, index % 60);
    run.start = stamp;
    run.end = stamp;
    run.serial = "SN" + std::to_string(10000000 + index);
    run.build = "1";
    run.fw_revision = "R1.0";
    run.model = "FACTORY SSD 64";
    run.options = {"L", "B2"};
    run.seconds = 83.0 + static_cast<double>(index % 50) / 10;
    run.run_dir = "runs/20261211-120000-d" + std::to_string(run.drive) + "-" + std::to_string(index);
    const size_t kind = index % 100;
    if (kind < 7) {
        run.result = Outcome::failed;
        run.exit_code = 1;
        run.stage = kind < 4 ? "flash test" : "download";
        run.errors = {kind < 4 ? "ERROR: too many bad blocks in bank " + std::to_string(kind) + "=A0\t"
                               : "ERROR: no response from drive\t\t"};
        run.fail_record = "Too many bad blocks in Bank 5=B1\t\n";
    } else if (kind == 7) {
        run.result = Outcome::station_fault;
        run.exit_code = 1;
        run.errors = {"ERROR: cannot open target drive 3"};
    } else if (kind == 8) {
        run.result = Outcome::timing_test_done;
    } else if (kind == 9) {
        run.result = Outcome::cut_short;
        run.exit_code = 1;
    }
    for (unsigned bank = 0; bank < 8; ++bank) {
        for (run_record::Chip chip : {run_record::Chip::low, run_record::Chip::high}) {
            const unsigned blocks = 4 + static_cast<unsigned>((index * 7 + bank * 3) % 60);
            run.factory_bad.push_back({bank, chip, blocks, blocks * 100.0 / 8192});
        }
    }
    return run;
}

struct ResultsFile {
    fs::path dir;
    fs::path file;
    size_t runs = 0;
    size_t produced = 0;

    ResultsFile() {
        std::string name = (fs::temp_directory_path() / "yield_report_bench.XXXXXX").string();
        dir = ::mkdtemp(name.data());
        file = dir / "results.jsonl";
        std::ofstream out(file, std::ios::binary);
        runs = runs_asked();
        for (size_t i = 0; i < runs; ++i) {
            const RunRecord run = shift_run(i);
            produced += run.result == Outcome::produced ? 1 : 0;
            out << run_record::results_line(run);
        }
    }
    ~ResultsFile() {
        fs::remove_all(dir);
    }
};

const ResultsFile& results() {
    static const ResultsFile file;
    return file;
}

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs the program with its standard output to out and waits for it.
Child run_child(const std::vector<std::string>& args, const fs::path& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (std::freopen(out.c_str(), "w", stdout) == nullptr) {
            std::_Exit(126);
        }
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    Child child;
    rusage usage{};
    ::wait4(pid, &child.status, 0, &usage);
    child.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    child.max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024;
    return child;
}

std::string first_line(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

void time_child(benchmark::State& state, const std::string& name, const std::vector<std::string>& args,
                const std::string& expected_out) {
    const ResultsFile& file = results();
    const fs::path out = file.dir / (name + ".out");
    Child child;
    for (auto _ : state) {
        child = run_child(args, out);
        state.SetIterationTime(child.cpu_seconds);
    }
    if (child.status != 0) {
        state.SkipWithError((name + " did not run").c_str());
        return;
    }
    if (!expected_out.empty() && first_line(out).find(expected_out) != 0) {
        state.SkipWithError((name + " said " + first_line(out) + ", not " + expected_out).c_str());
        return;
    }
    measured[name] = child;
    state.counters["wall_s"] = child.wall_seconds;
    state.counters["max_rss_MiB"] = child.max_rss_mib;
    state.counters["MB_per_s"] = static_cast<double>(fs::file_size(file.file)) / 1e6 / child.cpu_seconds;
}

void BM_Cat(benchmark::State& state) {
    time_child(state, "cat", {"cat", results().file.string()}, "");
}

void BM_JqCountsProduced(benchmark::State& state) {
    time_child(state, "jq",
               {"jq", "-n", "reduce (inputs | select(.result == \"produced\")) as $run (0; . + 1)",
                results().file.string()},
               std::to_string(results().produced));
}

void BM_YieldReport(benchmark::State& state) {
    const ResultsFile& file = results();
    time_child(state, "report", {PRODSTATION_PROGRAM, "report", "--runs", file.dir.string()},
               std::to_string(file.runs) + " runs: " + std::to_string(file.produced) + " produced");
}

// One line built to slow the reader, of `size` bytes, read whole.
void BM_HostileLine(benchmark::State& state, const std::string& unit) {
    std::string text;
    while (text.size() + unit.size() <= static_cast<size_t>(state.range(0))) {
        text += unit;
    }
    text += "\n";
    for (auto _ : state) {
        std::istringstream file(text);
        const auto counts = run_record::read_results(file, [](const RunRecord&) {});
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void summary() {
    if (measured.count("report") == 0) {
        return;
    }
    const Child& report = measured["report"];
    std::cerr << "report over " << results().runs << " runs: " << report.cpu_seconds << " s CPU, "
              << report.max_rss_mib << " MiB at most (under " << MOST_REPORT_MIB
              << " MiB: " << (report.max_rss_mib < MOST_REPORT_MIB ? "yes" : "NO") << ")\n";
    if (measured.count("cat") > 0) {
        std::cerr << "report / cat: " << report.cpu_seconds / measured["cat"].cpu_seconds
                  << " times cat's time\n";
    }
    if (measured.count("jq") > 0) {
        const double speed_up = measured["jq"].cpu_seconds / report.cpu_seconds;
        std::cerr << "jq / report: the report is " << speed_up << " times faster than jq (at least "
                  << LEAST_SPEED_UP << ": " << (speed_up >= LEAST_SPEED_UP ? "yes" : "NO") << ")\n";
    }
}

}  // namespace

BENCHMARK(BM_Cat)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JqCountsProduced)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YieldReport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Lines of an eighth of the longest line read, and of the longest.
BENCHMARK_CAPTURE(BM_HostileLine, nested_brackets, std::string("["))
    ->Arg(run_record::MOST_LINE_BYTES / 8)
    ->Arg(run_record::MOST_LINE_BYTES);
BENCHMARK_CAPTURE(BM_HostileLine, record_starts, std::string("{\"drive\":["))
    ->Arg(run_record::MOST_LINE_BYTES / 8)
    ->Arg(run_record::MOST_LINE_BYTES);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
