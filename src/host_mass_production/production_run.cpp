/*
 * Takes one drive through four stages in order: the SATA and SDRAM test, the module test, the
 * flash test and the firmware download. Each stage is recorded in current_stage and bracketed by
 * start and finish records in the station log. The flash test's kind and count are chosen before
 * the first stage, so an invalid operator answer ends the run before the drive is touched. The
 * rework journal is discarded only after the firmware download returns; then the drive handle is
 * closed and marked invalid, and the run buffers are released.
 */
#include "host_mass_production/production_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "codec/random.h"
#include "host_main/fatal_error.h"
#include "host_main/station_log.h"
#include "host_mass_production/command_line.h"
#include "host_mass_production/rework_journal.h"
#include "host_mass_production/serial_number.h"
#include "host_mass_production/stages.h"
#include "images/identity.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/disk.h"
#include "run_state/run_buffers.h"
#include "run_state/work_block.h"

namespace {

// Read cycles of a timing test run outside operator mode.
constexpr uint32_t DEFAULT_TIMING_TEST_SIZE = 3;

// Whether the answer's word goes on past what was read of it: read in part,
// "00000000000000000000000000000007" would be a count of 0.
bool answer_goes_on() {
    // scanf stops after 31 characters; a longer word leaves a non-blank character behind, which is
    // put back, and the answer is refused.
    const int next = std::getchar();
    if (next == EOF) {
        return false;
    }
    std::ungetc(next, stdin);
    return std::isspace(next) == 0;
}

// The answer to a count question. One that is not a number, or closed input,
// counts as 0; a count the drive-side test cannot be asked for ends the run
// before the drive is touched, as the same count on the command line does.
uint32_t read_count_from_operator(const char* question, const char* what) {
    std::printf("%s", question);
    std::fflush(stdout);
    char answer[32] = "";
    uint32_t count = 0;
    // Closed input leaves count at 0 with no error, and so does an answer with no digits, such as
    // "abc"; "5x" reads as 5, and "-3" is refused.
    if (std::scanf("%31s", answer) == 1 && (answer_goes_on() || !read_flash_test_count(answer, &count))) {
        std::printf("ERROR: invalid %s (0 to %u)\n", what, FLASH_TEST_COUNT_MAX);
        station_log_write(STATUS_FAIL, 0, 1, "Invalid %s (0 to %u)", what, FLASH_TEST_COUNT_MAX);
        FATAL_ERROR();
    }
    platform::console_end_answer_line();
    return count;
}

struct FlashTestChoice {
    uint32_t kind;
    uint32_t count;
};

// A timing test asks the operator or takes the default of 3. Outside operator mode the NAND count
// is 0, whatever B gave, and flash_test then installs the runtime lists with no drive-side test.
// In operator mode a B count is printed and used, and only its absence asks.
FlashTestChoice choose_flash_test(bool operator_mode, bool timing_test, int32_t bist_count) {
    if (timing_test) {
        return {FLASH_TEST_TIMING,
                operator_mode ? read_count_from_operator("Flash timing test size = ", "timing test size")
                              : DEFAULT_TIMING_TEST_SIZE};
    }
    if (!operator_mode) {
        return {FLASH_TEST_NAND, 0};
    }
    if (bist_count != -1) {
        std::printf("Flash BIST count = %d\n", bist_count);
        return {FLASH_TEST_NAND, static_cast<uint32_t>(bist_count)};
    }
    return {FLASH_TEST_NAND, read_count_from_operator("Flash BIST count = ", "BIST count")};
}

void start_stage(int32_t stage) {
    current_stage = stage;
}

}  // namespace

void production_run(uint32_t drive_number, bool operator_mode, bool timing_test, int32_t fragmentation,
                    int32_t bist_count) {
    start_stage(STAGE_TOOL_START);
    station_log_write(STATUS_START, 0, 0, "%s", BUILT_IN_REVISION);
    // Cleared here so that a bank the flash test neither scans nor reads from block zero counts as
    // having no known initial list.
    std::memset(work->scan_list_found, 0, sizeof work->scan_list_found);
    std::memset(work->initial_bb_list, 0, sizeof work->initial_bb_list);
    // Two runs started in the same second get the same random sequence.
    random_init(static_cast<uint32_t>(platform::calendar_seconds()));
    const FlashTestChoice flash_choice = choose_flash_test(operator_mode, timing_test, bist_count);

    start_stage(STAGE_SATA_TEST);
    station_log_write(STATUS_START, 0, 0, "SATA Test start.\nDrive number = %d\n",
                      static_cast<int>(drive_number));
    sata_sdram_test(drive_number);
    std::printf("\n");
    station_log_write(STATUS_FINISH, 0, 0, "SATA Test finish");

    start_stage(STAGE_MODULE_TEST);
    station_log_write(STATUS_START, 0, 0, "Module Test start");
    module_test(operator_mode);
    station_log_write(STATUS_FINISH, 0, 0, "Module test finish");

    start_stage(STAGE_FLASH_TEST);
    station_log_write(STATUS_START, 0, 0, "Flash test start");
    settle_serial_number();
    set_console_title(drive_number);
    flash_test(drive_number, operator_mode, timing_test, flash_choice.kind, flash_choice.count);
    station_log_write(STATUS_FINISH, 0, 0, "Flash test finish");

    start_stage(STAGE_FIRMWARE_DOWNLOAD);
    station_log_write(STATUS_START, 0, 0, "Firmware download start");
    firmware_download(operator_mode, fragmentation);
    // A run that ends anywhere before this point keeps its journal, and the next run on the drive
    // takes it back.
    discard_rework_journal();

    platform::disk_close(work->drive);
    work->drive = platform::INVALID_DISK_HANDLE;
    release_run_buffers();
}
