// Reads back the firmware build record (stamp) that an earlier production
// left on block-zero page 4 of every expected bank.
#pragma once

#include <cstdint>

enum class StampRead {
    stamp,       // a bank's page read cleanly and begins with the record's magic
    blank,       // every expected bank's page is blank: the drive holds no stamp
    unreadable,  // some page holds data, but none of them reads as a stamp
};

// Copies the stamp (STAMP_BYTES) of the first expected bank whose stamp page
// reads cleanly and begins with the record's magic into destination, or the
// last page read when none does; a page that is not blank and no stamp is
// reported as corrupted and passed over. Blank also when the work block is
// not initialized. Leaves the flash controller in its normal-ECC
// configuration.
StampRead read_stamp(uint8_t* destination);
