// A reworked drive's block zero: every page the tool reads back (the stored
// scan list, the runtime list and the bad-block records) holds the fuzzed
// page, merged into the bank tables of every expected bank.
//
// The tool reads 120 pages of each of the eight banks, each through nine
// commands (the read and the eight bank-status registers) that do not depend
// on the page's bytes; the stamp target runs that path. Here the page read
// is the drive's answer itself, the fuzzed page read cleanly, so that an
// input costs the merging and not 17,000 transfers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host_actions/bad_block_lists.h"
#include "host_actions/bank_geometry.h"
#include "host_actions/block_zero_page.h"
#include "support/fuzz_disk.h"
#include "support/fuzz_run.h"

BlockZeroRead read_block_zero_page(uint32_t, uint32_t, uint32_t byte_count, uint8_t* buffer) {
    const size_t served = std::min<size_t>(byte_count, fuzz_disk.window_bytes);
    if (served > 0) {
        std::memcpy(buffer, fuzz_disk.window, served);
    }
    std::memset(buffer + served, 0, byte_count - served);
    return BLOCK_ZERO_READ;
}

namespace {

void load_stored_tables() {
    find_scan_lists(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return run_on_data_window(data, size, BANK_PAGE_BYTES, load_stored_tables);
}
