/*
 * Accumulates, for each chip and bank position, how many runs reported it, the sum of their
 * factory-bad percentages and the largest one. Every run passed to take adds to these totals, so
 * mean and highest_mean can be read at any point. A cell no run reported has no mean.
 */
#include "factory_bad_map.h"

#include <algorithm>

namespace station_report {

namespace {

size_t chip_index(Chip chip) {
    return chip == Chip::low ? 0 : 1;
}

}  // namespace

std::optional<double> HeatCell::mean() const {
    if (runs == 0) {
        return std::nullopt;
    }
    return percent_sum / static_cast<double>(runs);
}

const HeatCell& FactoryBadMap::cell(Chip chip, unsigned bank) const {
    return cells[chip_index(chip)][bank];
}

double FactoryBadMap::highest_mean() const {
    // Starts at 0, so a map with no runs, or only zero shares, gives 0.
    double highest = 0;
    for (const auto& chip : cells) {
        for (const HeatCell& cell : chip) {
            highest = std::max(highest, cell.mean().value_or(0));
        }
    }
    return highest;
}

void FactoryBadMap::take(const run_record::RunRecord& run) {
    for (const run_record::FactoryBad& entry : run.factory_bad) {
        // Entries at bank 32 or beyond are dropped, so the index stays inside the array.
        if (entry.bank >= BANK_POSITIONS) {
            continue;
        }
        HeatCell& cell = cells[chip_index(entry.chip)][entry.bank];
        ++cell.runs;
        cell.percent_sum += entry.percent;
        cell.percent_max = std::max(cell.percent_max, entry.percent);
    }
}

std::string bank_position(unsigned bank) {
    // The letter is bank mod 4 and the number is bank / 4: bank 3 gives D0 and bank 5 gives B1.
    return std::string(1, static_cast<char>('A' + bank % 4)) + std::to_string(bank / 4);
}

}  // namespace station_report
