// The heat map's cells: the mean share per bank position and chip.
#include "factory_bad_map.h"

#include <gtest/gtest.h>

#include "report_fixture.h"
#include "svg_heat_map.h"

namespace station_report {
namespace {

// A produced run on port 1 carrying the given factory-bad entries.
RunRecord run_with(const std::vector<FactoryBad>& factory_bad) {
    RunRecord run = make_run(1, Outcome::produced);
    run.factory_bad = factory_bad;
    return run;
}

TEST(FactoryBadMap, MeanAndHighestPerBankPositionAndChip) {
    // The third run lists no entries and counts in no cell, so bank 0 low has 2 runs: mean (0.15 +
    // 0.25) / 2 = 0.2, highest 0.25.
    const std::vector<RunRecord> runs = {
        run_with({{0, Chip::low, 12, 0.15}, {0, Chip::high, 9, 0.11}, {31, Chip::high, 80, 0.98}}),
        run_with({{0, Chip::low, 20, 0.25}, {5, Chip::high, 90, 1.10}}),
        make_run(2, Outcome::failed),  // failed before the scan
    };
    const FactoryBadMap map = report_data(runs).factory_bad;
    const HeatCell& bank0_low = map.cell(Chip::low, 0);
    EXPECT_EQ(bank0_low.runs, 2U);
    EXPECT_DOUBLE_EQ(*bank0_low.mean(), 0.2);
    EXPECT_DOUBLE_EQ(bank0_low.percent_max, 0.25);
    EXPECT_DOUBLE_EQ(*map.cell(Chip::high, 0).mean(), 0.11);
    EXPECT_DOUBLE_EQ(*map.cell(Chip::high, 31).mean(), 0.98);
    EXPECT_FALSE(map.cell(Chip::low, 5).mean()) << "the high chip's entry is not the low chip's";
    EXPECT_FALSE(map.cell(Chip::low, 1).mean());
    // The highest mean, 1.10, comes from bank 5 high, whose only entry is that value.
    EXPECT_DOUBLE_EQ(map.highest_mean(), 1.10);
}

TEST(FactoryBadMap, IgnoresBanksBeyondThePositions) {
    // Banks 32 and 4000 lie beyond the 32 positions 0 to 31, so nothing is counted and the highest
    // mean is 0.
    const FactoryBadMap map =
        report_data({run_with({{32, Chip::low, 1, 50.0}, {4000, Chip::high, 1, 50.0}})}).factory_bad;
    EXPECT_DOUBLE_EQ(map.highest_mean(), 0);
}

TEST(FactoryBadMap, NamesPositionsByChannelAndChipEnable) {
    // The letter cycles every four banks and the digit is bank / 4: bank 13 is 13 % 4 = 1, B, and
    // 13 / 4 = 3.
    const std::pair<unsigned, const char*> cases[] = {
        {0, "A0"}, {3, "D0"}, {4, "A1"}, {13, "B3"}, {31, "D7"}};
    for (const auto& [bank, name] : cases) {
        EXPECT_EQ(bank_position(bank), name);
    }
}

TEST(FactoryBadMap, ColourScaleRunsFromWhiteToDarkRedAndClamps) {
    // Values past the maximum clamp to the darkest colour, and a zero maximum gives white rather
    // than dividing by zero.
    EXPECT_EQ(heat_colour(0, 2.0), "#ffffff");
    EXPECT_EQ(heat_colour(1.0, 2.0), "#fdae3c");
    EXPECT_EQ(heat_colour(2.0, 2.0), "#a50f15");
    EXPECT_EQ(heat_colour(9.0, 2.0), "#a50f15");
    EXPECT_EQ(heat_colour(0.5, 0), "#ffffff");
}

}  // namespace
}  // namespace station_report
