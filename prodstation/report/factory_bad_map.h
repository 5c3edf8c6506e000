// The factory-bad share per bank position and chip over all runs: a NAND lot
// or a bank position that goes bad stands out from its neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "run_record.h"

namespace station_report {

using run_record::BANK_POSITIONS;
using run_record::Chip;

struct HeatCell {
    uint64_t runs = 0;
    double percent_sum = 0;
    double percent_max = 0;

    std::optional<double> mean() const;
};

struct FactoryBadMap {
    std::array<std::array<HeatCell, BANK_POSITIONS>, 2> cells{};  // [chip][bank]

    void take(const run_record::RunRecord& run);
    const HeatCell& cell(Chip chip, unsigned bank) const;
    double highest_mean() const;
};

// The tool's name of a bank position's channel and chip enable: "D0" for bank 3.
std::string bank_position(unsigned bank);

}  // namespace station_report
