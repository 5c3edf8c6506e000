// One run of the tool on one drive port as the station records it, one line
// of its results file: the fields, the words they are written with, and the
// limits beyond which a value is no run's. The station writes this record and
// everything that reads a results file reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run_record {

// station_fault: the run never reached its drive (the drive could not be
// opened or claimed, the disk is not a drive in factory mode, the tool could
// not start). It says nothing about a drive and stays outside the yield.
enum class Outcome { produced, failed, timing_test_done, cut_short, station_fault };

enum class Chip { low, high };

inline constexpr unsigned BANK_POSITIONS = 32;
inline constexpr unsigned BLOCKS_PER_CHIP = 8192;

// A bank's factory-bad blocks on one chip, as the tool printed them.
struct FactoryBad {
    unsigned bank = 0;
    Chip chip = Chip::low;
    unsigned blocks = 0;
    double percent = 0;
};

struct RunRecord {
    int drive = 0;
    std::optional<std::string> serial;
    std::optional<std::string> build;
    std::optional<std::string> fw_revision;
    std::optional<std::string> model;
    std::vector<std::string> options;
    std::string start;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string end;
    double seconds = 0;
    std::optional<int> exit_code;  // unknown for a run its station did not see end
    Outcome result = Outcome::produced;
    std::optional<std::string> stage;  // one of the stage words, for failures only
    std::vector<std::string> errors;   // the tool's "ERROR: " lines
    std::optional<std::string> fail_record;
    std::string run_dir;
    std::vector<FactoryBad> factory_bad;
};

// The station takes drive numbers of up to nine digits.
inline constexpr int MOST_DRIVE_NUMBER = 999'999'999;
// No run lasts a year: a longer one is a damaged line.
inline constexpr double MOST_RUN_SECONDS = 366.0 * 24 * 3600;

// "produced", "failed", "timing test done", "cut short", "station fault".
const char* outcome_name(Outcome outcome);
std::optional<Outcome> outcome_from_name(std::string_view name);

// "low", "high".
const char* chip_name(Chip chip);
std::optional<Chip> chip_from_name(std::string_view name);

// The production stages in run order, by the codes the tool passes with its
// station records (0 to 3).
inline constexpr std::array<const char*, 4> STAGE_NAMES{"SATA/SDRAM test", "module test", "flash test",
                                                        "download"};

// The stage's word; empty for a code that is no production stage.
std::string stage_name(int stage);
bool is_stage_name(std::string_view name);

}  // namespace run_record
