// The rework journal of one drive as the stations of a line keep it: a short
// text an engineer can read, holding what only the tool knows while block
// zero is being rebuilt (the serial number and the runtime bad blocks),
// beside the initial bad blocks by which a rescan of the erased drive finds
// it again.
//
//   prodtool rework journal 2
//   configuration <maker ID, 2 hex digits> <chip ID word, 8> <bank map, 8> <pages per block>
//   serial <the 20 serial bytes, 40 hex digits>
//   cell-test <1 when the rework owes the drive-side cell test, else 0>
//   tables-written <1 once the initial lists are back in block zero, else 0>
//   bank <b> initial <n> <n entries: 4 hex digits, bit 15 the high chip>
//   bank <b> runtime <n> <n entries: 8 hex digits, packed as block zero holds them>
//   end
//
// with one initial and one runtime line per bank of the configuration,
// ascending. Journals of version 1, written before stations shared their
// journals, have neither the configuration nor the tables-written line: they
// belong to the configuration whose banks they list, and count as written
// before block zero was erased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "images/identity.h"
#include "run_state/work_block.h"

struct ReworkJournal {
    uint8_t serial[SERIAL_NUMBER_CHARS];
    bool cell_test_owed;
    bool tables_written;
    uint8_t initial_bb_list[BANK_POSITIONS][BB_LIST_BYTES];
    uint8_t runtime_bb_list[BANK_POSITIONS][BB_LIST_BYTES];
};

std::string format_rework_journal(const ReworkJournal& journal);

enum class JournalText {
    journal,              // a complete journal of this build's configuration
    other_configuration,  // a journal of drives of another configuration
    damaged,              // anything else
};

JournalText parse_rework_journal(const char* text, size_t length, ReworkJournal* journal);

// A file name for the journal of the drive with these initial bad blocks and
// this serial number: "drive-<16 hex digits>.journal".
std::string rework_journal_name(const ReworkJournal& journal);
