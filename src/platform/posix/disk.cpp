/*
 * Opens a drive named in Windows device form as a POSIX device node and serves the tool's disk
 * calls on it. disk_open maps the name to a path and refuses a disk the station uses, a file
 * behind a loop device, a partition or a stacked device. It then takes the process's drive claim
 * before opening the drive, and checks afterwards that the open descriptor is of the claimed
 * drive. The handle it returns is the file descriptor, which the size, seek, read, write and close
 * calls cast back to int. Reads and writes start at the position set by disk_set_position and move
 * it on.
 */
#include "platform/disk.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/posix/drive_claim.h"
#include "platform/posix/station_disk.h"

namespace platform {

namespace {

constexpr char WINDOWS_DRIVE_PREFIX[] = "\\\\.\\";

// "\\.\PHYSICALDRIVE3" -> "<device dir>/PHYSICALDRIVE3".
bool posix_drive_path(const char* drive_path, char* out, size_t capacity) {
    // sizeof counts the terminating NUL, so subtracting one leaves the four prefix characters.
    const size_t prefix = sizeof WINDOWS_DRIVE_PREFIX - 1;
    // A name without the prefix is used as it stands, so "sda" also becomes "/dev/sda".
    const char* name =
        std::strncmp(drive_path, WINDOWS_DRIVE_PREFIX, prefix) == 0 ? drive_path + prefix : drive_path;
    // An unset or empty PRODTOOL_DEVICE_DIR falls back to /dev.
    const char* dir = std::getenv("PRODTOOL_DEVICE_DIR");
    if (dir == nullptr || *dir == '\0') {
        dir = "/dev";
    }
    const int length = std::snprintf(out, capacity, "%s/%s", dir, name);
    // snprintf returns the length it would have written, so a value at or above capacity means the
    // path was cut short, and a cut path is never opened. For example, a length of 4096 with a
    // capacity of 4096 leaves no room for the terminator.
    return length > 0 && static_cast<size_t>(length) < capacity;
}

// The reason goes to the diagnostics channel.
DiskHandle refuse(const char* drive_path, const char* path, const char* reason, DiskHandle answer) {
    char text[4800];
    std::snprintf(text, sizeof text, "refused %s (%s): %s\n", drive_path, path, reason);
    debug_output(text);
    return answer;
}

}  // namespace

DiskHandle disk_open(const char* drive_path) {
    char path[4096];
    if (!posix_drive_path(drive_path, path, sizeof path)) {
        return INVALID_DISK_HANDLE;
    }
    char reason[600];
    // The station checks run before the claim, so a disk in use is neither claimed nor opened.
    // Each check fills reason only when it returns true.
    if (is_station_disk(path, reason, sizeof reason) || backs_a_loop_device(path, reason, sizeof reason)) {
        return refuse(drive_path, path, reason, REFUSED_DISK_HANDLE);
    }
    // A partition or stacked device gets its own handle value, so the caller can tell it apart
    // from a disk the station uses.
    if (is_part_of_a_disk(path, reason, sizeof reason)) {
        return refuse(drive_path, path, reason, NOT_A_WHOLE_DISK_HANDLE);
    }
    // Claimed before it is opened for writing: a second run never gets as
    // far as the drive's exclusive open, which the first run's reopen needs.
    switch (claim_drive(path)) {
        // This case also covers a drive this process claimed on an earlier call.
        case DriveClaim::held:
            break;
        case DriveClaim::held_by_another_process:
            return refuse(drive_path, path, "another process holds it", BUSY_DISK_HANDLE);
        case DriveClaim::failed:
            return INVALID_DISK_HANDLE;
    }
    // Existing device only (no O_CREAT); unbuffered and write-through. A
    // block device is claimed for the run: the kernel refuses the claim while
    // it holds the disk, and nothing mounts it while the tool writes.
    const int exclusive = is_block_device(path) ? O_EXCL : 0;
    const int fd = ::open(path, O_RDWR | O_DIRECT | O_SYNC | O_CLOEXEC | exclusive);
    // EBUSY is read as the system holding the disk only when O_EXCL was asked for; any other
    // failure gives the plain invalid handle.
    if (fd < 0 && exclusive != 0 && errno == EBUSY) {
        return refuse(drive_path, path, "the system holds it (swap, RAID or a volume manager)",
                      REFUSED_DISK_HANDLE);
    }
    if (fd < 0) {
        return INVALID_DISK_HANDLE;
    }
    // The claim was taken by name, so the descriptor's own identity is compared with the claim. A
    // name moved to another disk in between is closed and refused.
    if (!is_claimed_drive(fd)) {
        ::close(fd);
        return refuse(drive_path, path, "it was replaced by another between its claim and its open",
                      INVALID_DISK_HANDLE);
    }
    return fd;
}

bool disk_size(DiskHandle disk, uint64_t* bytes) {
    const int descriptor = static_cast<int>(disk);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    // A block device reports its size in bytes through BLKGETSIZE64, and a regular file through
    // st_size. Any other kind of file gives false.
    if (S_ISBLK(status.st_mode)) {
        return ::ioctl(descriptor, BLKGETSIZE64, bytes) == 0;
    }
    if (S_ISREG(status.st_mode)) {
        *bytes = static_cast<uint64_t>(status.st_size);
        return true;
    }
    return false;
}

bool disk_set_position(DiskHandle disk, uint64_t byte_offset) {
    return ::lseek(static_cast<int>(disk), static_cast<off_t>(byte_offset), SEEK_SET) >= 0;
}

bool disk_read(DiskHandle disk, void* buffer, uint32_t bytes) {
    // A short read counts as a failure and is not retried.
    return ::read(static_cast<int>(disk), buffer, bytes) == static_cast<ssize_t>(bytes);
}

bool disk_write(DiskHandle disk, const void* buffer, uint32_t bytes) {
    return ::write(static_cast<int>(disk), buffer, bytes) == static_cast<ssize_t>(bytes);
}

void disk_close(DiskHandle disk) {
    if (disk != INVALID_DISK_HANDLE) {
        ::close(static_cast<int>(disk));
    }
}

}  // namespace platform
