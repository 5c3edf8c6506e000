#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "block_zero.h"
#include "host_actions/bad_block_lists.h"
#include "host_actions/bank_geometry.h"
#include "host_actions/bank_names.h"
#include "host_actions/bb_event_record.h"
#include "host_actions/block_zero_page.h"
#include "host_actions/controller_actions.h"
#include "host_actions/initial_bb_list.h"
#include "host_actions/runtime_bb_list.h"
#include "host_main/console.h"
#include "host_main/station_log.h"
#include "run_state/work_block.h"

namespace {

alignas(SECTOR_BYTES) uint8_t page_buffer[BANK_PAGE_BYTES];

void report_corrupted_list(const char* what, uint32_t bank, bool verbose) {
    set_error_colour();
    if (verbose) {
        std::printf("ERROR: %s corrupted (or unknown type of data found) on ", what);
        std::printf(BANK_AFTER_MESSAGE_LINE, BANK_NAME_ARGS(bank));
    }
    restore_colour();
}

// False when the stored scan list cannot be used. A blank page leaves the
// bank's initial list as it is. A count larger than a list has room for is
// data of some other kind.
bool load_scan_list(uint32_t bank, bool verbose) {
    switch (read_block_zero_page(bank, SCAN_LIST_PAGE, BANK_PAGE_BYTES, page_buffer)) {
        case BLOCK_ZERO_READ:
            if (!initial_bb_count_fits(page_buffer)) {
                break;
            }
            if (verbose) {
                std::printf("scan list found on ");
                std::printf(BANK_AFTER_MESSAGE_LINE, BANK_NAME_ARGS(bank));
            }
            std::memcpy(work->initial_bb_list[bank], page_buffer, BB_LIST_BYTES);
            work->scan_list_found[bank] = 1;
            return true;
        case BLOCK_ZERO_READ_ERROR:
            break;
        default:
            return true;
    }
    report_corrupted_list("scan list", bank, verbose);
    return false;
}

enum class StoredRuntimeList { merged, unreadable, missing };

// The entries a stored list holds; a count beyond the page's room stands
// for the entries the page has. Unreadable when the page reads
// uncorrectable: the bank's grown bad blocks are lost with it.
StoredRuntimeList merge_stored_runtime_list(uint32_t bank, bool verbose) {
    const BlockZeroRead read = read_block_zero_page(bank, RUNTIME_LIST_PAGE, BANK_PAGE_BYTES, page_buffer);
    if (read == BLOCK_ZERO_READ_ERROR) {
        report_corrupted_list("runtime bad block list", bank, verbose);
        return StoredRuntimeList::unreadable;
    }
    if (read != BLOCK_ZERO_READ || !runtime_bb_has_magic(page_buffer)) {
        return StoredRuntimeList::missing;
    }
    const uint32_t count = runtime_bb_count(page_buffer);
    for (uint32_t i = 0; i < count; ++i) {
        const RuntimeBbEntry entry = runtime_bb_entry(page_buffer, i);
        add_runtime_bad_block(bank, entry.chip_mask, entry.bb_type, entry.block);
    }
    return StoredRuntimeList::merged;
}

void add_record_block(uint32_t bank, const RuntimeBbEntry& entry, uint32_t block) {
    add_runtime_bad_block(bank, entry.chip_mask, entry.bb_type, static_cast<uint16_t>(block));
}

// A record of a pair names the pair's blocks: an adjacent pair by its pair
// number, a pair 2048 apart by one of its blocks.
void add_record_blocks(uint32_t bank, const BbEventRecord& record) {
    const RuntimeBbEntry& entry = record.entry;
    const uint32_t n = entry.block;
    switch (record.kind) {
        case BB_RECORD_ADJACENT_PAIR:
            add_record_block(bank, entry, 2 * n);
            add_record_block(bank, entry, 2 * n + 1);
            break;
        case BB_RECORD_PAIR_2048_APART:
            add_record_block(bank, entry, n < 2048 ? n : n + 2048);
            add_record_block(bank, entry, n < 2048 ? n + 2048 : n + 4096);
            break;
        default:
            add_record_block(bank, entry, n);
    }
}

// A record page that does not read under the normal-ECC configuration it
// was written with is either a page of the firmware, which the download
// writes with Big ECC from page 9 on, or a damaged record.
struct PageAt {
    uint32_t bank;
    uint32_t page;
};

void merge_bad_block_records(uint32_t bank, std::vector<PageAt>* unread) {
    for (uint32_t page = FIRST_RECORD_PAGE; page <= LAST_RECORD_PAGE; ++page) {
        BbEventRecord record;
        const BlockZeroRead read = read_block_zero_page(bank, page, BANK_PAGE_BYTES, page_buffer);
        if (read == BLOCK_ZERO_READ && read_bb_event_record(page_buffer, &record)) {
            add_record_blocks(bank, record);
        } else if (read == BLOCK_ZERO_READ_ERROR) {
            unread->push_back({bank, page});
        }
    }
}

// The pages read again under Big ECC: a page of the firmware reads there, a
// damaged record nowhere. The controller goes back to normal ECC, and the
// trail to the step that reads the tables. True when a record is lost.
bool lost_bad_block_records(const std::vector<PageAt>& unread, bool verbose) {
    if (unread.empty()) {
        return false;
    }
    const std::string trail = log_buffer;
    reset_flash_controller(true);
    bool lost = false;
    for (const PageAt& at : unread) {
        if (read_block_zero_page(at.bank, at.page, BANK_PAGE_BYTES, page_buffer) != BLOCK_ZERO_READ) {
            report_corrupted_list("bad block record", at.bank, verbose);
            lost = true;
        }
    }
    reset_flash_controller(false);
    clear_log_buffer();
    put_to_log_buffer("%s", trail.c_str());
    return lost;
}

}  // namespace

uint32_t find_scan_lists(bool verbose) {
    bool scan_lists_read = true;
    bool runtime_lists_read = true;
    bool runtime_lists_stored = true;
    std::vector<PageAt> unread_record_pages;
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (!is_expected_bank(bank)) {
            continue;
        }
        if (work->scan_list_found[bank] == 0 && !load_scan_list(bank, verbose)) {
            scan_lists_read = false;
        }
        const StoredRuntimeList runtime_list = merge_stored_runtime_list(bank, verbose);
        runtime_lists_read = runtime_lists_read && runtime_list != StoredRuntimeList::unreadable;
        runtime_lists_stored = runtime_lists_stored && runtime_list == StoredRuntimeList::merged;
        merge_bad_block_records(bank, &unread_record_pages);
    }
    const bool records_lost = lost_bad_block_records(unread_record_pages, verbose);
    if (!scan_lists_read) {
        return STORED_SCAN_LIST_UNREADABLE;
    }
    if (!runtime_lists_read) {
        return STORED_RUNTIME_LIST_UNREADABLE;
    }
    if (records_lost) {
        return STORED_RECORD_UNREADABLE;
    }
    return runtime_lists_stored ? STORED_LISTS_READ : STORED_RUNTIME_LIST_MISSING;
}
