/*
 * Opens the target drive, puts it in factory mode and ends the run unless the probed SDRAM size is
 * the expected one, then runs five passes over the SDRAM test area. Each pass writes the area in
 * transfers of up to 128 sectors, every word of a transfer holding one 32-bit pattern, then reads
 * it back and compares. Both halves seed the generator with the pass number and draw one pattern
 * per transfer in the same order, so the read regenerates exactly the patterns written. A failed
 * transfer or a mismatch writes a fail record and ends the run.
 */
#include <cstdint>
#include <cstdio>

#include "codec/random.h"
#include "host_actions/controller_actions.h"
#include "host_main/console.h"
#include "host_main/fatal_error.h"
#include "host_main/run_allocation.h"
#include "host_main/station_log.h"
#include "host_mass_production/stages.h"
#include "host_mass_production/target_drive.h"
#include "little_endian.h"
#include "platform/disk.h"
#include "platform/memory.h"
#include "run_state/run_buffers.h"
#include "run_state/work_block.h"

namespace {

constexpr uint32_t EXPECTED_SDRAM_CODE = SDRAM_64_MB;
constexpr int EXPECTED_SDRAM_MB = 64;
// Megabytes for each size code, indexed by the code that probe_sdram_size returns.
constexpr int SDRAM_MB_OF_CODE[] = {16, 32, 64};

constexpr uint32_t SECTORS_PER_TRANSFER = 128;
constexpr uint32_t WORDS_PER_SECTOR = SECTOR_BYTES / 4;
// The words of one full transfer: the buffer is filled this far even when the last transfer moves
// fewer sectors.
constexpr uint32_t PATTERN_WORDS = SECTORS_PER_TRANSFER * WORDS_PER_SECTOR;
// The progress line shows 20% per pass, reaching 100% on the fifth.
constexpr uint32_t PASSES = 5;

// The failure's console line in the error colour, then its fail record.
void report_failure(const char* console_line, const char* record) {
    set_error_colour();
    std::printf("%s", console_line);
    restore_colour();
    station_log_write(STATUS_FAIL, 0, 1, "%s", record);
}

void check_sdram_size(uint32_t drive_number, uint32_t size_code) {
    std::printf("Size of SDRAM is %d MB\n", SDRAM_MB_OF_CODE[size_code]);
    if (size_code != EXPECTED_SDRAM_CODE) {
        char console_line[80];
        char record[100];
        std::snprintf(console_line, sizeof console_line,
                      "ERROR: SDRAM size is different from set value (%d MB)\n", EXPECTED_SDRAM_MB);
        std::snprintf(record, sizeof record,
                      "SDRAM size is different from set value (%d MB).\nTarget drive number = %d\n",
                      EXPECTED_SDRAM_MB, static_cast<int>(drive_number));
        report_failure(console_line, record);
        FATAL_ERROR();
    }
}

void allocate_test_buffer() {
    test_buffer = ALLOCATE_RUN_BUFFER(TEST_BUFFER_BYTES);
}

// One pattern per transfer: two 16-bit draws, the first in the high half.
uint32_t next_pattern() {
    const auto high = static_cast<uint32_t>(random_range(0, 0xFFFF));
    const auto low = static_cast<uint32_t>(random_range(0, 0xFFFF));
    return high << 16 | low;
}

void fill_with_pattern(uint32_t pattern) {
    for (uint32_t i = 0; i < PATTERN_WORDS; ++i) {
        store_le32(test_buffer + 4 * i, pattern);
    }
}

bool holds_pattern(uint32_t words, uint32_t pattern) {
    // Every word's differing bits are ORed together, so the whole transfer is checked with a
    // single comparison at the end.
    uint32_t differences = 0;
    for (uint32_t i = 0; i < words; ++i) {
        differences |= load_le32(test_buffer + 4 * i) ^ pattern;
    }
    return differences == 0;
}

void write_patterns(uint32_t pass) {
    // Seeding with the pass number gives each pass its own sequence while letting
    // read_back_patterns repeat it.
    random_init(pass);
    platform::disk_set_position(work->drive, SDRAM_TEST_AREA_START_BYTE);
    for (uint32_t remaining = SDRAM_TEST_AREA_SECTORS; remaining > 0;) {
        fill_with_pattern(next_pattern());
        // The area is not a whole number of transfers: 127099 sectors are 992 full transfers of
        // 128 and a last one of 123.
        const uint32_t sectors = remaining < SECTORS_PER_TRANSFER ? remaining : SECTORS_PER_TRANSFER;
        remaining -= sectors;
        if (!platform::disk_write(work->drive, test_buffer, sectors * SECTOR_BYTES)) {
            report_failure("ERROR: SATA/SDRAM test failure (WRITE protocol error)\n", "WRITE protocol error");
            FATAL_ERROR();
        }
    }
}

void read_back_patterns(uint32_t pass) {
    random_init(pass);
    platform::disk_set_position(work->drive, SDRAM_TEST_AREA_START_BYTE);
    for (uint32_t remaining = SDRAM_TEST_AREA_SECTORS; remaining > 0;) {
        // Drawn before the read and once per transfer, as in write_patterns, so the draws stay in
        // step with what was written there.
        const uint32_t pattern = next_pattern();
        const uint32_t sectors = remaining < SECTORS_PER_TRANSFER ? remaining : SECTORS_PER_TRANSFER;
        remaining -= sectors;
        if (!platform::disk_read(work->drive, test_buffer, sectors * SECTOR_BYTES)) {
            report_failure("ERROR: SATA/SDRAM test failure (READ protocol error)\n", "READ protocol error");
            FATAL_ERROR();
        }
        // Only the words this transfer read are compared, not the buffer's full length.
        if (!holds_pattern(sectors * WORDS_PER_SECTOR, pattern)) {
            report_failure("ERROR: SATA/SDRAM test failure (data corruption)\n", "Data corruption error");
            FATAL_ERROR();
        }
    }
}

}  // namespace

void sata_sdram_test(uint32_t drive_number) {
    open_target_drive(drive_number);
    enable_factory_mode(EXPECTED_SDRAM_CODE);
    const uint32_t size_code = probe_sdram_size();
    check_sdram_size(drive_number, size_code);
    // check_sdram_size ended the run unless size_code equals EXPECTED_SDRAM_CODE, so this call
    // passes the same code as the first one.
    enable_factory_mode(size_code);
    allocate_test_buffer();
    // The transfers go straight to the drive handle: no command is executed
    // and the generator is not reseeded between the halves of a pass.
    for (uint32_t pass = 1; pass <= PASSES; ++pass) {
        // The carriage return keeps the progress on one line; the flush is needed because no
        // newline follows.
        std::printf("SATA/SDRAM test %u%%\r", 20 * pass);
        std::fflush(stdout);
        write_patterns(pass);
        read_back_patterns(pass);
    }
}
