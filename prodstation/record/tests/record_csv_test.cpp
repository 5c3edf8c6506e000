// The CSV for the factory's systems: RFC 4180 quoting, one row per run, and
// no text that a spreadsheet would run as a formula.
#include "record_csv.h"

#include <gtest/gtest.h>

#include "sample_run.h"

namespace run_record {
namespace {

// Built from failed_run by clearing every failure field, so the two samples differ only there. The
// expected rows below rely on failed_run's other values (drive 1, SN123, times, 84.2).
RunRecord produced_run() {
    RunRecord run = failed_run();
    run.exit_code = 0;
    run.result = Outcome::produced;
    run.stage.reset();
    run.errors.clear();
    run.fail_record.reset();
    run.factory_bad.clear();
    return run;
}

TEST(Csv, QuotesOnlyFieldsThatNeedIt) {
    // Quoting is triggered by a comma, semicolon, quote, newline or tab. Inner quotes are doubled.
    // Leading and trailing spaces alone do not cause quoting and are kept.
    const std::pair<std::string, std::string> cases[] = {
        {"SN0001", "SN0001"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"tab\tinside", "\"tab\tinside\""},
        {"  spaces kept ", "  spaces kept "},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(csv_text(text), field) << text;
    }
}

TEST(Csv, NeutralisesWhatASpreadsheetWouldRunAndKeepsNumbers) {
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front. Quoting then
    // follows from the prefixed text: the HYPERLINK case is both prefixed and quoted. A sign
    // followed by a plain number, such as -12 or -1.5e-3, stays as it is. A lone sign or -e5 is no
    // number and is prefixed. An = that is not first, as in SN=1 or a,=1, is not prefixed.
    const std::pair<std::string, std::string> cases[] = {
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        {"+", "'+"},
        {"-e5", "'-e5"},
        {"a,=1", "\"a,=1\""},
        {"-12", "-12"},
        {"+3.5", "+3.5"},
        {"-.5", "-.5"},
        {"-1.5e-3", "-1.5e-3"},
        {"SN=1", "SN=1"},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(csv_text(text), field) << text;
    }
}

// Rows end in CRLF, and an absent serial gives an empty field. Options are joined by spaces and
// errors by a newline. Each factory_bad entry becomes bank, chip letter, blocks and percent joined
// by colons, and the entries are joined by spaces.
TEST(Csv, HeaderThenARowWithEveryField) {
    RunRecord failed = produced_run();
    failed.drive = 3;
    failed.serial.reset();
    failed.model = "SSD, \"64\"";
    failed.options = {"L", "B2", "Gy"};
    failed.end = "2026-12-11T12:00:31Z";
    failed.seconds = 31.5;
    failed.exit_code = -1;
    failed.result = Outcome::failed;
    failed.stage = "flash test";
    failed.errors = {"ERROR: too many bad blocks in bank 2=C0\t", "ERROR: NAND Flash test failed"};
    failed.fail_record = "Flash test fail\n";
    failed.run_dir = "runs/20261211-120000-d3";
    // The share 0.10986328125 is expected back with all its digits, so the row must not round it
    // to a fixed number of places.
    failed.factory_bad = {{0, Chip::low, 12, 0.15}, {0, Chip::high, 9, 0.10986328125}};
    std::string csv = csv_header();
    append_csv_row(produced_run(), csv);
    append_csv_row(failed, csv);
    EXPECT_EQ(csv,
              "drive,serial,build,fw_revision,model,options,start,end,seconds,exit_code,result,stage,errors,"
              "fail_record,run_dir,factory_bad\r\n"
              "1,SN123,1,R1,M,L B2,2026-12-11T12:00:00Z,2026-12-11T12:01:24Z,84.2,0,produced,,,,"
              "runs/20261211-120000-d1,\r\n"
              "3,,1,R1,\"SSD, \"\"64\"\"\",L B2 Gy,2026-12-11T12:00:00Z,2026-12-11T12:00:31Z,31.5,-1,failed,"
              "flash test,\"ERROR: too many bad blocks in bank 2=C0\t\nERROR: NAND Flash test failed\","
              "\"Flash test fail\n\",runs/20261211-120000-d3,0L:12:0.15 0H:9:0.10986328125\r\n");
}

TEST(Csv, EveryTextColumnIsNeutralised) {
    RunRecord run = produced_run();
    run.serial = "=A1";
    run.build = "+A1";
    run.fw_revision = "-A1";
    run.model = "@A1";
    run.options = {"=A1"};
    // With station_fault the result column holds a word that needs neither quoting nor prefix.
    // Stage holds "=A1", which is no stage word, so the row writer does not check stage against
    // the stage list.
    run.result = Outcome::station_fault;
    run.stage = "=A1";
    run.errors = {"=A1"};
    run.fail_record = "=A1";
    run.run_dir = "=A1";
    std::string row;
    append_csv_row(run, row);
    // Drive, start, end, seconds and exit code are not free text and keep produced_run's values
    // unprefixed.
    EXPECT_EQ(
        row,
        "1,'=A1,'+A1,'-A1,'@A1,'=A1,2026-12-11T12:00:00Z,2026-12-11T12:01:24Z,84.2,0,station fault,'=A1,"
        "'=A1,'=A1,'=A1,\r\n");
}

}  // namespace
}  // namespace run_record
