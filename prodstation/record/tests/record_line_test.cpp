// A run's line written and read back: the form station scripts and older
// results files rely on, and every field through the round trip.
#include "record_line.h"

#include <gtest/gtest.h>

#include "record_reader.h"
#include "sample_run.h"

namespace run_record {
namespace {

// Compares field by field, so a failure names the exact field that did not survive the round trip.
// seconds and percent are compared with exact double equality.
void expect_same(const RunRecord& read, const RunRecord& written) {
    EXPECT_EQ(read.drive, written.drive);
    EXPECT_EQ(read.serial, written.serial);
    EXPECT_EQ(read.build, written.build);
    EXPECT_EQ(read.fw_revision, written.fw_revision);
    EXPECT_EQ(read.model, written.model);
    EXPECT_EQ(read.options, written.options);
    EXPECT_EQ(read.start, written.start);
    EXPECT_EQ(read.end, written.end);
    EXPECT_EQ(read.seconds, written.seconds);
    EXPECT_EQ(read.exit_code, written.exit_code);
    EXPECT_EQ(read.result, written.result);
    EXPECT_EQ(read.stage, written.stage);
    EXPECT_EQ(read.errors, written.errors);
    EXPECT_EQ(read.fail_record, written.fail_record);
    EXPECT_EQ(read.run_dir, written.run_dir);
    // ASSERT stops the test on a size mismatch, so the loop below never indexes past the shorter
    // vector.
    ASSERT_EQ(read.factory_bad.size(), written.factory_bad.size());
    for (size_t i = 0; i < read.factory_bad.size(); ++i) {
        EXPECT_EQ(read.factory_bad[i].bank, written.factory_bad[i].bank);
        EXPECT_EQ(read.factory_bad[i].chip, written.factory_bad[i].chip);
        EXPECT_EQ(read.factory_bad[i].blocks, written.factory_bad[i].blocks);
        EXPECT_EQ(read.factory_bad[i].percent, written.factory_bad[i].percent);
    }
}

TEST(RecordLine, WritesTheFormStationScriptsRead) {
    // The comparison is byte for byte, so key order, spacing and the single trailing newline are
    // all part of the form the station scripts read.
    EXPECT_EQ(results_line(failed_run()), FAILED_LINE + "\n");
    RunRecord fault;
    fault.drive = 6;
    fault.start = fault.end = "2026-12-11T12:00:00Z";
    fault.exit_code = 1;
    fault.result = Outcome::station_fault;
    fault.errors = {"ERROR: cannot open target drive 6"};
    // A record left mostly at its defaults shows how absent values are written: optionals as null,
    // empty lists as [], seconds 0 as 0.0, and the empty run_dir as "" rather than null.
    EXPECT_EQ(results_line(fault),
              R"({"drive":6,"serial":null,"build":null,"fw_revision":null,"model":null,"options":[],)"
              R"("start":"2026-12-11T12:00:00Z","end":"2026-12-11T12:00:00Z","seconds":0.0,"exit_code":1,)"
              R"("result":"station fault","stage":null,"errors":["ERROR: cannot open target drive 6"],)"
              R"("fail_record":null,"run_dir":"","factory_bad":[]})"
              "\n");
}

TEST(RecordLine, ReadsBackEveryFieldOfEveryOutcome) {
    for (Outcome outcome : {Outcome::produced, Outcome::failed, Outcome::timing_test_done, Outcome::cut_short,
                            Outcome::station_fault}) {
        RunRecord run = failed_run();
        run.result = outcome;
        // Only result changes from case to case. Stage and fail_record stay set even for produced,
        // so neither writer nor reader may tie them to the outcome.
        const auto read = parse_run_record(results_line(run));
        ASSERT_TRUE(read) << outcome_name(outcome);
        expect_same(*read, run);
    }
}

// Text from a drive or a tool may hold anything: it stays one line and reads
// back as it was; bytes that are no UTF-8 become replacement characters.
TEST(RecordLine, TextOfAnyKindStaysInItsField) {
    RunRecord run = failed_run();
    run.serial = "quote \" back\\slash";
    // The explicit length keeps the text past the embedded zero byte, which a plain C string would
    // cut off.
    run.model = std::string("\x1b]0;title\x07 and \0 zero", 22);
    // Newlines and text that looks like a second record must stay inside their string.
    run.errors = {"ERROR: first\nERROR: forged\r\n{\"drive\":2}", "\t"};
    // An empty fail_record must read back as empty text, not as null.
    run.fail_record = "";
    const std::string line = results_line(run);
    // The line end must be the only newline, so every newline in the text was escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    const auto read = parse_run_record(line);
    ASSERT_TRUE(read);
    expect_same(*read, run);

    run.serial = "SN\xff\xfe";
    const auto replaced = parse_run_record(results_line(run));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->serial, "SN\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace run_record
