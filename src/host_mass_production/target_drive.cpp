#include "host_mass_production/target_drive.h"

#include <cstdio>

#include "host_main/console.h"
#include "host_main/fatal_error.h"
#include "host_main/station_log.h"
#include "host_mass_production/drive_path.h"
#include "host_mass_production/stages.h"
#include "platform/disk.h"
#include "run_state/work_block.h"

namespace {

// A drive in factory mode presents its SDRAM as the disk: at least the area
// the SATA/SDRAM test covers, at most the 64 MiB fitted. Any other disk (a
// station disk, a stick, a drive in normal mode) is not ours to write.
constexpr uint64_t FACTORY_MODE_DISK_MIN_BYTES =
    SDRAM_TEST_AREA_START_BYTE + uint64_t{SDRAM_TEST_AREA_SECTORS} * SECTOR_BYTES;
constexpr uint64_t FACTORY_MODE_DISK_MAX_BYTES = 64ull << 20;

const char NOT_FACTORY_MODE_CONSOLE[] = "ERROR: target drive %s is not a drive in factory mode\n";
const char NOT_FACTORY_MODE_RECORD[] =
    "Target drive is not a drive in factory mode.\nTarget drive number = %d\n";

// The console line names the drive path, the record the drive number.
void report_open_failure(const char* console_format, const char* record_format, const char* path,
                         uint32_t drive_number) {
    char console_line[100];
    char record[100];
    std::snprintf(console_line, sizeof console_line, console_format, path);
    std::snprintf(record, sizeof record, record_format, static_cast<int>(drive_number));
    set_error_colour();
    std::printf("%s", console_line);
    restore_colour();
    station_log_write(STATUS_FAIL, 0, 1, "%s", record);
}

// What disk_open answered instead of a drive, and how the run ends then.
struct OpenFailure {
    platform::DiskHandle answer;
    const char* console_format;
    const char* record_format;
};

constexpr OpenFailure OPEN_FAILURES[] = {
    {platform::REFUSED_DISK_HANDLE, "ERROR: target drive %s is in use by this station\n",
     "Target drive is in use by this station.\nTarget drive number = %d\n"},
    {platform::BUSY_DISK_HANDLE, "ERROR: target drive %s is in use by another production run\n",
     "Target drive is in use by another production run.\nTarget drive number = %d\n"},
    {platform::INVALID_DISK_HANDLE, "ERROR: cannot open target drive %s\n",
     "Cannot open target drive.\nTarget drive number = %d\n"},
    {platform::NOT_A_WHOLE_DISK_HANDLE, NOT_FACTORY_MODE_CONSOLE, NOT_FACTORY_MODE_RECORD},
};

}  // namespace

void open_target_drive(uint32_t drive_number) {
    char path[DRIVE_PATH_CHARS];
    format_drive_path(drive_number, path);
    work->drive = platform::disk_open(path);
    for (const OpenFailure& failure : OPEN_FAILURES) {
        if (work->drive == failure.answer) {
            report_open_failure(failure.console_format, failure.record_format, path, drive_number);
            FATAL_ERROR();
        }
    }
    check_factory_mode_disk(path, drive_number);
}

// A disk whose size cannot be told is refused too.
void check_factory_mode_disk(const char* path, uint32_t drive_number) {
    uint64_t bytes = 0;
    if (!platform::disk_size(work->drive, &bytes) || bytes < FACTORY_MODE_DISK_MIN_BYTES ||
        bytes > FACTORY_MODE_DISK_MAX_BYTES) {
        report_open_failure(NOT_FACTORY_MODE_CONSOLE, NOT_FACTORY_MODE_RECORD, path, drive_number);
        FATAL_ERROR();
    }
}
