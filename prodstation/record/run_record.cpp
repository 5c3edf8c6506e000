/*
 * Maps the record's outcomes, chips and stage codes to the words written in results lines, and
 * maps words back. Outcome words come from one table used in both directions, so writing and
 * reading use the same words. An unknown word reads as nullopt.
 */
#include "run_record.h"

#include <algorithm>
#include <utility>

namespace run_record {

namespace {

constexpr std::array<std::pair<Outcome, const char*>, 5> OUTCOME_NAMES{{
    {Outcome::produced, "produced"},
    {Outcome::failed, "failed"},
    {Outcome::timing_test_done, "timing test done"},
    {Outcome::cut_short, "cut short"},
    {Outcome::station_fault, "station fault"},
}};

}  // namespace

const char* outcome_name(Outcome outcome) {
    for (const auto& [value, name] : OUTCOME_NAMES) {
        if (value == outcome) {
            return name;
        }
    }
    return "";
}

std::optional<Outcome> outcome_from_name(std::string_view name) {
    for (const auto& [value, known] : OUTCOME_NAMES) {
        if (name == known) {
            return value;
        }
    }
    return std::nullopt;
}

const char* chip_name(Chip chip) {
    // Any value other than low is written as high.
    return chip == Chip::low ? "low" : "high";
}

std::optional<Chip> chip_from_name(std::string_view name) {
    if (name == "low") {
        return Chip::low;
    }
    if (name == "high") {
        return Chip::high;
    }
    return std::nullopt;
}

std::string stage_name(int stage) {
    // A code outside 0 to 3, such as -1 or 4, gives the empty string instead of indexing the
    // array.
    return stage >= 0 && stage < static_cast<int>(STAGE_NAMES.size()) ? STAGE_NAMES[stage] : "";
}

bool is_stage_name(std::string_view name) {
    // Comparing a string_view with each const char* compares the text, so only an exact,
    // case-sensitive stage word matches.
    return std::find(STAGE_NAMES.begin(), STAGE_NAMES.end(), name) != STAGE_NAMES.end();
}

}  // namespace run_record
