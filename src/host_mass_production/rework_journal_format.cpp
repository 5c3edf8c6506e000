/*
 * Writes one drive's rework journal as the text described in the header and reads such text back
 * into a ReworkJournal. format_rework_journal writes the version, this build's configuration, the
 * serial number, both flags, one initial and one runtime line per expected bank, and then "end".
 * parse_rework_journal moves a Words cursor through the text: each reader takes its words in order
 * and fails at the first one it does not expect, so any stray or missing word makes the journal
 * damaged. rework_journal_name hashes the serial number and the sorted initial lists, so the same
 * drive always gets the same file name.
 */
#include "host_mass_production/rework_journal_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "host_actions/bank_geometry.h"
#include "host_actions/initial_bb_list.h"
#include "host_actions/runtime_bb_list.h"

namespace {

constexpr char HEADER[] = "prodtool rework journal";
constexpr uint32_t FIRST_VERSION = 1;
constexpr uint32_t VERSION = 2;
// A packed initial entry holds the block in its low bits and sets bit 15 for the high chip: block
// 0x0123 on the high chip packs to 0x8123.
constexpr uint16_t HIGH_CHIP_BIT = 0x8000;
constexpr uint32_t MAX_BYTE = 0xFF;
constexpr uint32_t MAX_WORD = 0xFFFFFFFF;

uint16_t packed_initial_entry(const uint8_t* list, uint32_t index) {
    const InitialBbEntry entry = initial_bb_entry(list, index);
    return static_cast<uint16_t>(entry.block | (entry.high_chip ? HIGH_CHIP_BIT : 0));
}

// Sorting makes the name hash ignore the order in which the entries were found, so a rescan that
// lists the same blocks in another order still gives the same name.
std::vector<uint16_t> sorted_initial_entries(const uint8_t* list) {
    std::vector<uint16_t> entries;
    for (uint32_t i = 0; i < initial_bb_count(list); ++i) {
        entries.push_back(packed_initial_entry(list, i));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Every format used here, with its largest value, fits the 32-character field: "\nbank %u runtime
// " takes at most 26 characters.
void append_formatted(std::string* text, const char* format, uint32_t value) {
    char field[32];
    std::snprintf(field, sizeof field, format, value);
    *text += field;
}

void format_bank(std::string* text, uint32_t bank, const ReworkJournal& journal) {
    const uint8_t* initial = journal.initial_bb_list[bank];
    append_formatted(text, "bank %u initial ", bank);
    append_formatted(text, "%u", initial_bb_count(initial));
    for (uint32_t i = 0; i < initial_bb_count(initial); ++i) {
        append_formatted(text, " %04x", packed_initial_entry(initial, i));
    }
    const uint8_t* runtime = journal.runtime_bb_list[bank];
    append_formatted(text, "\nbank %u runtime ", bank);
    append_formatted(text, "%u", runtime_bb_count(runtime));
    for (uint32_t i = 0; i < runtime_bb_count(runtime); ++i) {
        append_formatted(text, " %08x", pack_runtime_bb_entry(runtime_bb_entry(runtime, i)));
    }
    *text += "\n";
}

// The text split at white space, one word after the other.
struct Words {
    const char* at;
    const char* end;
};

// Skips separators, then takes the run of characters up to the next one. At the end of the text it
// returns an empty word, which callers read as the end. A NUL byte also counts as a separator,
// because strchr finds the string's own terminator.
std::string_view next_word(Words* words) {
    while (words->at < words->end && std::strchr(" \t\r\n", *words->at) != nullptr) {
        ++words->at;
    }
    const char* start = words->at;
    while (words->at < words->end && std::strchr(" \t\r\n", *words->at) == nullptr) {
        ++words->at;
    }
    return {start, static_cast<size_t>(words->at - start)};
}

// Matches the expected words one by one, so "prodtool rework journal" is accepted with any white
// space between its words.
bool expect_words(Words* words, std::string_view expected) {
    Words wanted = {expected.data(), expected.data() + expected.size()};
    for (std::string_view word = next_word(&wanted); !word.empty(); word = next_word(&wanted)) {
        if (next_word(words) != word) {
            return false;
        }
    }
    return true;
}

// Only lowercase hex digits count: 'A' gives 99 and is rejected. In base 10, 'a' gives 10, which
// is not below the base, so it is rejected too.
int digit_value(char c, uint32_t base) {
    const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    return value < static_cast<int>(base) ? value : -1;
}

// Digits only (no sign, no prefix), at most `max`.
bool read_number(Words* words, uint32_t base, uint32_t max, uint32_t* value) {
    // Ten digits at most keep the sum in uint64_t below 10^10, so the value cannot overflow before
    // it is checked against max.
    const std::string_view word = next_word(words);
    if (word.empty() || word.size() > 10) {
        return false;
    }
    uint64_t number = 0;
    for (const char c : word) {
        const int digit = digit_value(c, base);
        if (digit < 0) {
            return false;
        }
        number = number * base + static_cast<uint64_t>(digit);
    }
    *value = static_cast<uint32_t>(number);
    return number <= max;
}

bool read_serial(Words* words, uint8_t* serial) {
    const std::string_view word = next_word(words);
    // Two hex digits per serial byte, the high digit first: "4f" gives 0x4f.
    if (word.size() != 2 * SERIAL_NUMBER_CHARS) {
        return false;
    }
    for (size_t i = 0; i < SERIAL_NUMBER_CHARS; ++i) {
        const int high = digit_value(word[2 * i], 16);
        const int low = digit_value(word[2 * i + 1], 16);
        if (high < 0 || low < 0) {
            return false;
        }
        serial[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

// The runtime line must name the same bank as the initial line before it, so a line copied from
// another bank is refused.
bool read_bank_line(Words* words, uint32_t bank, const char* kind, uint32_t max_entries, uint32_t* count) {
    uint32_t named_bank = 0;
    return expect_words(words, "bank") && read_number(words, 10, BANK_POSITIONS - 1, &named_bank) &&
           named_bank == bank && expect_words(words, kind) && read_number(words, 10, max_entries, count);
}

bool read_entries(Words* words, uint32_t bank, ReworkJournal* journal) {
    uint8_t* initial = journal->initial_bb_list[bank];
    uint8_t* runtime = journal->runtime_bb_list[bank];
    // Both lists are emptied first, so entries already held in the struct are not joined to the
    // ones read.
    clear_initial_bb_list(initial);
    clear_runtime_bb_list(runtime);
    uint32_t count = 0;
    uint32_t entry = 0;
    if (!expect_words(words, "initial") || !read_number(words, 10, INITIAL_BB_MAX_ENTRIES, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Up to four hex digits. Bit 15 is split off as the high-chip flag, the inverse of
        // packed_initial_entry.
        if (!read_number(words, 16, 0xFFFF, &entry)) {
            return false;
        }
        append_initial_bb_entry(
            initial, {static_cast<uint16_t>(entry & ~HIGH_CHIP_BIT), (entry & HIGH_CHIP_BIT) != 0});
    }
    if (!read_bank_line(words, bank, "runtime", RUNTIME_BB_MAX_ENTRIES, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!read_number(words, 16, MAX_WORD, &entry)) {
            return false;
        }
        append_runtime_bb_entry(runtime, unpack_runtime_bb_entry(entry));
    }
    return true;
}

// The banks' lines up to the end, ascending; the banks they name, one bit
// each, in `banks`. False when they are not complete.
bool read_banks(Words* words, ReworkJournal* journal, uint32_t* banks) {
    *banks = 0;
    // Banks must come in strictly ascending order: after bank 3, next is 4, so a second bank 3 or
    // a bank 2 fails.
    uint32_t next = 0;
    // Text that ends without "end" gives an empty word, which is not "bank", so the journal counts
    // as damaged.
    for (std::string_view word = next_word(words); word != "end"; word = next_word(words)) {
        uint32_t bank = 0;
        if (word != "bank" || !read_number(words, 10, BANK_POSITIONS - 1, &bank) || bank < next ||
            !read_entries(words, bank, journal)) {
            return false;
        }
        *banks |= 1u << bank;
        next = bank + 1;
    }
    // Nothing but white space may follow "end".
    return next_word(words).empty();
}

// The drives whose tables a journal can hold: their NAND part, banks and
// pages per block.
struct Configuration {
    uint32_t maker_id;
    uint32_t spec_id;
    uint32_t bank_bmp;
    uint32_t pages_per_block;
};

// The configuration of the drives this build produces. A version 2 journal of any other
// configuration is left alone rather than called damaged.
constexpr Configuration THIS_CONFIGURATION = {BUILD_MAKER_ID, BUILD_SPEC_ID, BUILD_BANK_BMP,
                                              BUILD_PAGES_PER_BLOCK};

bool read_configuration(Words* words, Configuration* configuration) {
    // The maker ID must fit one byte; the chip ID word and bank map may be any 32-bit value, given
    // in hex, and pages per block is given in decimal.
    return expect_words(words, "configuration") &&
           read_number(words, 16, MAX_BYTE, &configuration->maker_id) &&
           read_number(words, 16, MAX_WORD, &configuration->spec_id) &&
           read_number(words, 16, MAX_WORD, &configuration->bank_bmp) &&
           read_number(words, 10, MAX_WORD, &configuration->pages_per_block);
}

bool is_this_configuration(const Configuration& configuration) {
    return configuration.maker_id == THIS_CONFIGURATION.maker_id &&
           configuration.spec_id == THIS_CONFIGURATION.spec_id &&
           configuration.bank_bmp == THIS_CONFIGURATION.bank_bmp &&
           configuration.pages_per_block == THIS_CONFIGURATION.pages_per_block;
}

bool read_flag(Words* words, const char* name, bool* flag) {
    uint32_t value = 0;
    // Only 0 or 1 is accepted.
    if (!expect_words(words, name) || !read_number(words, 10, 1, &value)) {
        return false;
    }
    *flag = value != 0;
    return true;
}

// After the configuration: the same in both versions but for the
// tables-written flag, which a first version's journal does not have.
JournalText read_body(Words* words, uint32_t version, ReworkJournal* journal) {
    uint32_t banks = 0;
    // A first-version journal has no tables-written line, so it stays false, as if the journal was
    // written before block zero was erased.
    journal->tables_written = false;
    if (!expect_words(words, "serial") || !read_serial(words, journal->serial) ||
        !read_flag(words, "cell-test", &journal->cell_test_owed) ||
        (version != FIRST_VERSION && !read_flag(words, "tables-written", &journal->tables_written)) ||
        !read_banks(words, journal, &banks)) {
        return JournalText::damaged;
    }
    // The banks read must be exactly the build's bank map. A first-version journal carries no
    // configuration, so a different set of banks marks it as another configuration's. A version 2
    // journal already matched the configuration here, so a different set means it is damaged.
    if (banks == BUILD_BANK_BMP) {
        return JournalText::journal;
    }
    return version == FIRST_VERSION ? JournalText::other_configuration : JournalText::damaged;
}

// One 64-bit FNV-1a step per byte. Chained calls keep hashing from where the last call stopped.
uint64_t fnv1a(uint64_t hash, const void* bytes, size_t count) {
    const auto* byte = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ byte[i]) * 0x100000001B3ULL;
    }
    return hash;
}

}  // namespace

std::string format_rework_journal(const ReworkJournal& journal) {
    std::string text = std::string(HEADER);
    // Journals are always written as the newest version, with this build's configuration.
    append_formatted(&text, " %u\n", VERSION);
    append_formatted(&text, "configuration %02x", THIS_CONFIGURATION.maker_id);
    append_formatted(&text, " %08x", THIS_CONFIGURATION.spec_id);
    append_formatted(&text, " %08x", THIS_CONFIGURATION.bank_bmp);
    append_formatted(&text, " %u\nserial ", THIS_CONFIGURATION.pages_per_block);
    for (const uint8_t byte : journal.serial) {
        append_formatted(&text, "%02x", byte);
    }
    text += journal.cell_test_owed ? "\ncell-test 1\n" : "\ncell-test 0\n";
    text += journal.tables_written ? "tables-written 1\n" : "tables-written 0\n";
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (is_expected_bank(bank)) {
            format_bank(&text, bank, journal);
        }
    }
    return text + "end\n";
}

JournalText parse_rework_journal(const char* text, size_t length, ReworkJournal* journal) {
    Words words = {text, text + length};
    uint32_t version = 0;
    // Version 0, or any version above VERSION, makes the journal damaged.
    if (!expect_words(&words, HEADER) || !read_number(&words, 10, VERSION, &version) ||
        version < FIRST_VERSION) {
        return JournalText::damaged;
    }
    // A first-version journal has no configuration line and is taken as this build's until
    // read_body compares its banks.
    Configuration configuration = THIS_CONFIGURATION;
    if (version != FIRST_VERSION) {
        if (!read_configuration(&words, &configuration)) {
            return JournalText::damaged;
        }
        if (!is_this_configuration(configuration)) {
            return JournalText::other_configuration;
        }
    }
    return read_body(&words, version, journal);
}

std::string rework_journal_name(const ReworkJournal& journal) {
    uint64_t hash = fnv1a(0xCBF29CE484222325ULL, journal.serial, sizeof journal.serial);
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (is_expected_bank(bank)) {
            const std::vector<uint16_t> entries = sorted_initial_entries(journal.initial_bb_list[bank]);
            // The bank number goes into the hash too, so the same list in another bank gives
            // another name. Its four bytes are hashed in host byte order.
            hash = fnv1a(hash, &bank, sizeof bank);
            hash = fnv1a(hash, entries.data(), entries.size() * sizeof(uint16_t));
        }
    }
    char name[48];
    // "drive-", 16 hex digits and ".journal" make 30 characters, well within the 48-byte buffer.
    std::snprintf(name, sizeof name, "drive-%016llx.journal", static_cast<unsigned long long>(hash));
    return name;
}
