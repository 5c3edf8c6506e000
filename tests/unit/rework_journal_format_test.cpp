/*
 * Checks the rework journal's text form. format_rework_journal writes a versioned text with one
 * field per line. parse_rework_journal must return journal only for a complete text of this
 * configuration, damaged for any cut or malformed one, and other_configuration for a well-formed
 * journal of another maker, chip, bank mask or geometry. Every test formats the journal from
 * sample_journal and then edits the text with replaced to build each damaged, foreign or
 * first-version variant. A first-version text has no configuration line and no tables-written
 * flag, so its bank lines alone decide whose it is.
 */
#include "host_mass_production/rework_journal_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host_actions/initial_bb_list.h"
#include "host_actions/runtime_bb_list.h"

namespace {

// Build 1's expected banks: 0 to 3 and 8 to 11.
std::unique_ptr<ReworkJournal> sample_journal() {
    auto journal = std::make_unique<ReworkJournal>();
    // The serial holds a zero byte in its fifth place. The text writes every byte as two hex
    // digits, so the zero round-trips rather than ending the serial.
    std::memcpy(journal->serial, "AB12\0CD34EF56GH78IJ9", SERIAL_NUMBER_CHARS);
    journal->cell_test_owed = true;
    journal->tables_written = true;
    // Every list is cleared, so each expected bank is still written, with a count of 0.
    for (uint8_t* list : journal->initial_bb_list) {
        clear_initial_bb_list(list);
    }
    for (uint8_t* list : journal->runtime_bb_list) {
        clear_runtime_bb_list(list);
    }
    // Bank 2 gets two initial entries. Block 500 on the low chip is written as 01f4, and block 7
    // on the high chip is written as 8007, the top bit marking the high chip.
    append_initial_bb_entry(journal->initial_bb_list[2], {500, false});
    append_initial_bb_entry(journal->initial_bb_list[2], {7, true});
    append_initial_bb_entry(journal->initial_bb_list[11], {8191, true});
    // Runtime entry {600, 1, 4} is written as 04010258: byte 04, byte 01, then 0258 for block 600.
    append_runtime_bb_entry(journal->runtime_bb_list[2], {600, 1, 4});
    append_runtime_bb_entry(journal->runtime_bb_list[9], {6746, 3, 8});
    return journal;
}

// Replaces only the first match. If from is absent, find returns npos and replace throws
// std::out_of_range, so a mistyped edit fails the test instead of leaving the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

JournalText parsed(const std::string& text, ReworkJournal* journal) {
    return parse_rework_journal(text.data(), text.size(), journal);
}

TEST(ReworkJournalFormat, AJournalReadsBackAsWritten) {
    const auto journal = sample_journal();
    const std::string text = format_rework_journal(*journal);
    EXPECT_TRUE(
        text.starts_with("prodtool rework journal 2\nconfiguration ec 3829d5d7 00000f0f 128\n"
                         "serial 4142313200434433344546353647483738494a39\ncell-test 1\n"
                         "tables-written 1\n"))
        << text;
    EXPECT_NE(text.find("bank 2 initial 2 01f4 8007\nbank 2 runtime 1 04010258\n"), std::string::npos)
        << text;
    // Bank 4 lies outside mask 00000f0f (bits 0 to 3 and 8 to 11), so it must not be written.
    EXPECT_EQ(text.find("bank 4 "), std::string::npos) << "only expected banks";

    auto read = std::make_unique<ReworkJournal>();
    ASSERT_EQ(parsed(text, read.get()), JournalText::journal);
    EXPECT_EQ(std::memcmp(read->serial, journal->serial, SERIAL_NUMBER_CHARS), 0);
    EXPECT_TRUE(read->cell_test_owed);
    EXPECT_TRUE(read->tables_written);
    // Formatting what was read gives the identical text, so every list entry survived the round
    // trip, not just the fields checked above.
    EXPECT_EQ(format_rework_journal(*read), text);
    EXPECT_EQ(rework_journal_name(*read), rework_journal_name(*journal));
}

// A journal of this configuration that does not read may be the only copy of
// a drive's grown bad blocks: it is damaged, never passed over.
TEST(ReworkJournalFormat, AnythingButACompleteJournalIsRefused) {
    const std::string text = format_rework_journal(*sample_journal());
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"cut short", text.substr(0, text.size() / 2)},
        {"no end", replaced(text, "end\n", "")},
        {"words after the end", text + "bank 0\n"},
        {"a later version", replaced(text, "journal 2", "journal 3")},
        {"no version", replaced(text, "journal 2", "journal")},
        {"no configuration", replaced(text, "configuration ec 3829d5d7 00000f0f 128\n", "")},
        {"a configuration cut short", replaced(text, " 00000f0f 128", "")},
        {"no tables-written flag", replaced(text, "tables-written 1\n", "")},
        {"a serial too short", replaced(text, "serial 4142", "serial 41")},
        {"a cell-test flag of 2", replaced(text, "cell-test 1", "cell-test 2")},
        {"banks out of order", replaced(text, "bank 2 initial", "bank 1 initial")},
        {"a bank of the configuration missing", replaced(text, "bank 11 initial", "bank 12 initial")},
        {"fewer entries than counted", replaced(text, "initial 2 01f4", "initial 3 01f4")},
        {"an entry with a sign", replaced(text, " 04010258", " -4010258")},
        {"a count beyond the list's room", replaced(text, "bank 0 initial 0", "bank 0 initial 4096")},
        {"an entry wider than 16 bits", replaced(text, " 01f4", " 101f4")},
    };
    // One journal is reused across all cases; only the returned verdict is checked.
    auto read = std::make_unique<ReworkJournal>();
    for (const auto& journal : damaged) {
        EXPECT_EQ(parsed(journal.text, read.get()), JournalText::damaged) << journal.what;
    }
}

// Stations of every build of a line share the journals' folder: a journal of
// drives of another NAND part, bank population or geometry is theirs, read
// or not.
TEST(ReworkJournalFormat, JournalsOfOtherConfigurationsAreLeftToTheirStations) {
    const std::string text = format_rework_journal(*sample_journal());
    auto read = std::make_unique<ReworkJournal>();
    const struct {
        const char* what;
        std::string text;
    } others[] = {
        {"another maker", replaced(text, "configuration ec", "configuration 89")},
        {"another chip", replaced(text, "3829d5d7", "783ed5d7")},
        {"other banks", replaced(text, "00000f0f 128", "0f0f0f0f 128")},
        {"another geometry", replaced(text, "00000f0f 128", "00000f0f 64")},
        {"another configuration, its banks cut short",
         replaced(text, "00000f0f 128", "ffffffff 128").substr(0, text.size() / 2)},
    };
    for (const auto& other : others) {
        EXPECT_EQ(parsed(other.text, read.get()), JournalText::other_configuration) << other.what;
    }
}

// A journal written before stations shared their journals names no
// configuration: its banks tell whose it is, and it is taken as written
// before block zero was erased.
TEST(ReworkJournalFormat, AFirstVersionJournalIsReadByItsBanks) {
    const auto journal = sample_journal();
    const std::string current = format_rework_journal(*journal);
    // The edits drop the version number, the configuration line and the tables-written line,
    // leaving the body unchanged.
    const std::string first_version = replaced(
        replaced(replaced(current, "journal 2", "journal 1"), "configuration ec 3829d5d7 00000f0f 128\n", ""),
        "tables-written 1\n", "");
    auto read = std::make_unique<ReworkJournal>();
    ASSERT_EQ(parsed(first_version, read.get()), JournalText::journal);
    EXPECT_FALSE(read->tables_written);
    EXPECT_TRUE(read->cell_test_owed);
    EXPECT_EQ(rework_journal_name(*read), rework_journal_name(*journal));
    // With the flag the first version lacks set back, the text formats exactly as the current
    // version, so the two versions read into the same state.
    read->tables_written = true;
    EXPECT_EQ(format_rework_journal(*read), current);

    // Build 3's banks: 0 to 3, 8 to 11, 16 to 19 and 24 to 27.
    std::string other_banks = first_version.substr(0, first_version.find("end\n"));
    for (const uint32_t bank : {16, 17, 18, 19, 24, 25, 26, 27}) {
        other_banks +=
            "bank " + std::to_string(bank) + " initial 0\nbank " + std::to_string(bank) + " runtime 0\n";
    }
    // Banks 16 to 27 are outside this build's banks, so an otherwise complete first-version
    // journal belongs elsewhere.
    EXPECT_EQ(parsed(other_banks + "end\n", read.get()), JournalText::other_configuration);
    // Without the end line the same text is damaged. For a first-version journal, a missing end is
    // judged before its banks can name another configuration.
    EXPECT_EQ(parsed(other_banks, read.get()), JournalText::damaged) << "no end";
}

}  // namespace
