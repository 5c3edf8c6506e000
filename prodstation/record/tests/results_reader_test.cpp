// Reading a whole results file: runs in file order, damaged lines counted,
// a record behind a cut-off one kept, memory bounded by the line.
#include "results_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "record_line.h"

namespace run_record {
namespace {

RunRecord run_of(int drive) {
    RunRecord run;
    run.drive = drive;
    run.start = run.end = "2026-12-11T12:00:00Z";
    run.seconds = 84.2;
    return run;
}

// The drives of the runs read, and the count of damaged lines.
struct Read {
    std::vector<int> drives;
    uint64_t damaged = 0;
};

Read read(const std::string& text) {
    std::istringstream file(text);
    Read result;
    const ReadCounts counts =
        read_results(file, [&](const RunRecord& run) { result.drives.push_back(run.drive); });
    EXPECT_EQ(counts.runs, result.drives.size());
    result.damaged = counts.damaged_lines;
    return result;
}

std::string line_of(int drive) {
    return results_line(run_of(drive));
}

TEST(ResultsReader, SkipsAndCountsDamagedLinesAndKeepsTheRest) {
    const std::string cut = line_of(2).substr(0, 60);
    const Read result =
        read(line_of(1) + cut + "\n\n  \r\n{oops}\r\n" + line_of(3) + "[[[[[[[[\n" + line_of(4));
    EXPECT_EQ(result.drives, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(result.damaged, 3U);
}

TEST(ResultsReader, KeepsRecordsAppendedToALineCutOffByAPowerLoss) {
    std::string first = line_of(1);
    first.pop_back();  // a record complete but for its line end
    const std::string cut = line_of(2).substr(0, 100);
    const Read result = read(cut + cut + line_of(3) + first + line_of(4) + line_of(5).substr(0, 30));
    EXPECT_EQ(result.drives, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(result.damaged, 2U) << "the line with two cut-off parts, and the last line";
}

TEST(ResultsReader, EmptyFileHasNoRuns) {
    const Read result = read("");
    EXPECT_TRUE(result.drives.empty());
    EXPECT_EQ(result.damaged, 0U);
}

// Lines across the reader's pieces, and one too long to hold: it is passed
// over as one damaged line, the lines around it are read.
TEST(ResultsReader, ReadsLinesAcrossPiecesAndPassesOverOneTooLongToHold) {
    std::string text;
    std::vector<int> expected;
    for (int drive = 0; text.size() < 3 * MOST_LINE_BYTES; ++drive) {
        text += line_of(drive);
        expected.push_back(drive);
    }
    std::string long_line = line_of(7);
    long_line.insert(long_line.find("\"options\":[]"),
                     "\"x\":\"" + std::string(MOST_LINE_BYTES, 'a') + "\",");
    Read result = read(text + long_line + line_of(8));
    expected.push_back(8);
    EXPECT_EQ(result.drives, expected);
    EXPECT_EQ(result.damaged, 1U);

    result = read(line_of(1) + std::string(MOST_LINE_BYTES * 2, '{'));
    EXPECT_EQ(result.drives, std::vector<int>{1});
    EXPECT_EQ(result.damaged, 1U) << "a last line too long, without a line end";
}

}  // namespace
}  // namespace run_record
