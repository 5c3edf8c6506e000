// Reading one line: every well-formed record kept, every line that is no
// record of a run (damaged, or with values no run has) refused.
#include "record_reader.h"

#include <gtest/gtest.h>

#include "sample_run.h"

namespace run_record {
namespace {

// Replaces the first occurrence of from in FAILED_LINE. Each caller's from text must occur there,
// because a find that returns npos makes replace throw out_of_range.
std::string replaced(const std::string& from, const std::string& to) {
    std::string line = FAILED_LINE;
    line.replace(line.find(from), from.size(), to);
    return line;
}

TEST(RecordReader, NullsAndAbsentKeysStandForWhatTheToolNeverPrinted) {
    // Null options and factory_bad read as empty lists, the absent run_dir key reads as empty
    // text, and seconds written as the whole number 3 is accepted.
    const auto run = parse_run_record(
        R"({"drive":2,"serial":null,"build":null,"fw_revision":null,"model":null,"options":null,)"
        R"("start":"2026-12-11T12:00:00Z","end":"2026-12-11T12:00:03Z","seconds":3,"exit_code":-1,)"
        R"("result":"cut short","stage":null,"errors":[],"fail_record":null,"factory_bad":null})");
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->serial);
    EXPECT_FALSE(run->stage);
    EXPECT_TRUE(run->options.empty());
    EXPECT_TRUE(run->run_dir.empty());
    EXPECT_EQ(run->exit_code, -1);
    EXPECT_EQ(run->seconds, 3);
    EXPECT_EQ(run->result, Outcome::cut_short);
    // A run whose station did not see it end (the next station recorded it).
    const auto left = parse_run_record(replaced("\"exit_code\":1", "\"exit_code\":null"));
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->exit_code);
}

// A later station may write more: keys this reader does not know are passed
// over, whatever they hold.
TEST(RecordReader, PassesOverKeysItDoesNotKnow) {
    // The unknown keys are placed before drive, so they must be skipped before any known key is
    // read. Their values nest arrays and objects holding null and true.
    const auto run = parse_run_record(replaced(
        R"("drive":1,)",
        R"("drive":1,"station":"line 3","grown_bad":[{"bank":1,"blocks":[7,9],"deep":{"x":[null,true]}}],)"
        R"("unit":null,"bist":3,)"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->drive, 1);
    // An unknown key inside a factory_bad entry is skipped in the same way, and the entry's own
    // fields are still read.
    const auto entry = parse_run_record(replaced(R"("blocks":12,)", R"("blocks":12,"grown":[1,{"a":2}],)"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->factory_bad[0].blocks, 12U);
}

TEST(RecordReader, RefusesLinesThatAreNoRecordOfARun) {
    struct Case {
        const char* what;
        std::string line;
    };
    // Each case changes one thing in a valid line, so only that change can cause the refusal. The
    // boundaries sit one step past a limit: drive 1000000000 is past nine digits, exit code
    // 4294967296 is 2^32, bank 32 is past positions 0 to 31, blocks 8193 is past 8192, and
    // 31622401 is one second past 366 days. 1e999 overflows a double. Ten nested arrays in an
    // unknown key are already refused.
    const Case cases[] = {
        {"cut off mid-write", FAILED_LINE.substr(0, 150)},
        {"two records on one line", FAILED_LINE + FAILED_LINE},
        {"not an object", "[1,2,3]"},
        {"a bare value", "17"},
        {"unknown result", replaced("\"failed\"", "\"exploded\"")},
        {"unknown stage", replaced("\"flash test\"", "\"coffee break\"")},
        {"drive missing", replaced("\"drive\":1,", "")},
        {"result missing", replaced("\"result\":\"failed\",", "")},
        {"drive not a number", replaced("\"drive\":1", "\"drive\":\"one\"")},
        {"drive not whole", replaced("\"drive\":1", "\"drive\":1.5")},
        {"drive negative", replaced("\"drive\":1", "\"drive\":-1")},
        {"drive beyond nine digits", replaced("\"drive\":1", "\"drive\":1000000000")},
        {"exit code beyond 32 bits", replaced("\"exit_code\":1", "\"exit_code\":4294967296")},
        {"end not a time", replaced("2026-12-11T12:01:24Z", "soon")},
        {"a day the month has not", replaced("2026-12-11T12:01:24Z", "2026-02-30T12:01:24Z")},
        {"month 13", replaced("2026-12-11T12:01:24Z", "2026-13-11T12:01:24Z")},
        {"unknown chip", replaced("\"high\"", "\"middle\"")},
        {"bank beyond the 32 positions", replaced("\"bank\":3", "\"bank\":32")},
        {"more blocks than a chip has", replaced("\"blocks\":9", "\"blocks\":8193")},
        {"a share above all", replaced("\"percent\":0.11", "\"percent\":1e100")},
        {"a share below none", replaced("\"percent\":0.11", "\"percent\":-0.5")},
        {"entry without its share", replaced(",\"percent\":0.11", "")},
        {"serial not text", replaced("\"SN123\"", "123")},
        {"option not text", replaced("[\"L\",\"B2\"]", "[\"L\",2]")},
        {"seconds negative", replaced("84.2", "-1.7e308")},
        {"seconds beyond any number", replaced("84.2", "1e999")},
        {"seconds beyond a year", replaced("84.2", "31622401")},
        {"nested far too deep", "{\"drive\":" + std::string(100000, '[')},
        {"nested too deep in an unknown key",
         replaced("\"drive\":1,", "\"x\":[[[[[[[[[[1]]]]]]]]]],\"drive\":1,")},
        {"a zero byte inside", replaced("\"SN123\"", std::string("\"SN\0\"", 5))},
        {"binary noise", std::string("\0\x01\xff", 3)},
        {"empty", ""},
    };
    // Streaming the case name means a failure names the line that was wrongly accepted.
    for (const Case& c : cases) {
        EXPECT_FALSE(parse_run_record(c.line)) << c.what;
    }
}

TEST(RecordReader, AcceptsTheEdgesOfWhatARunCanHave) {
    // These are the accepted counterparts of the refusals above. They cover drive 0 and 999999999,
    // a large negative exit code within 32 bits, blocks 8192, percent 100, seconds 0 and exactly
    // 31622400 (366 × 86400), and a leap day with second 60 and a fraction. They also cover
    // surrounding spaces and a carriage return, which do not make the line refused.
    const std::string edges[] = {
        replaced("\"drive\":1", "\"drive\":999999999"),
        replaced("\"drive\":1", "\"drive\":0"),
        replaced("\"exit_code\":1", "\"exit_code\":-1073741819"),
        replaced("\"blocks\":9", "\"blocks\":8192"),
        replaced("\"percent\":0.11", "\"percent\":100"),
        replaced("84.2", "0"),
        replaced("84.2", "31622400"),
        replaced("2026-12-11T12:01:24Z", "2028-02-29T23:59:60.25Z"),
        "  " + FAILED_LINE + " \r",
        // Bytes that are no UTF-8 are data like any other text: kept as they are.
        replaced("SN123", "SN\xff\xc0<"),
    };
    for (const std::string& line : edges) {
        EXPECT_TRUE(parse_run_record(line)) << line;
    }
}

}  // namespace
}  // namespace run_record
