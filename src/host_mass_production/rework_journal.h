// The rework journal: from the erase of block zero until the drive is
// produced, a reworked drive's serial number and runtime bad blocks exist
// only in the tool's memory. Before block zero is erased the tool writes them
// to a journal file, and a later run on the same drive, after an
// interruption, on this station or another of the line, takes them back.
//
// The journals live in $PRODTOOL_REWORK_JOURNAL_DIR, or else in the directory
// "rework-journal" beside the program; the stations of a line share one.
#pragma once

#include <cstdint>

#include "host_actions/bank_selection.h"

// What the drive tells of itself when the journals are searched: the banks
// whose initial list is known (scanned, or read from block zero), and
// whether every bank was found blank.
struct DriveState {
    const BankSelection* known;
    bool every_bank_blank;
};

// Looks for the journal of this drive, by its serial number (from S or its
// stamp) and by its factory-bad blocks. The journal found joins its tables
// to the drive's: its runtime bad blocks, the factory-bad blocks the drive's
// lists miss, the initial lists of the banks the drive no longer tells; and,
// unless the command line gave one, it gives back its serial number. True
// then, with `cell_test_owed` telling whether the journaled rework owed the
// drive-side cell test. Ends the run, before anything is erased, when the
// journals' directory or one of this configuration's journals cannot be
// read, when a journal contradicts the drive, or when it cannot be told
// which journal, if any, is the drive's.
bool take_back_rework_journal(uint32_t drive_number, const DriveState& drive, bool* cell_test_owed);

// Writes this run's journal: serial number, both tables, and whether the
// drive-side cell test is owed. Ends the run when it cannot be written, before
// anything of block zero is lost.
void keep_rework_journal(bool cell_test_owed);

// The initial lists are back in block zero: the drive, even one without
// factory-bad blocks, can no longer be mistaken for a new one.
void note_rework_journal_tables_written();

// The drive is produced: its journal is no longer needed.
void discard_rework_journal();
