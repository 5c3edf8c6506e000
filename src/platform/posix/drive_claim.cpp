#include "platform/posix/drive_claim.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

// What a drive is, whatever name it was reached by: a block device by its
// device number (two nodes of one disk are one drive), anything else by its
// file.
struct DriveIdentity {
    bool block_device;
    dev_t device;
    ino_t inode;
};

bool same_drive(const DriveIdentity& a, const DriveIdentity& b) {
    return a.block_device == b.block_device && a.device == b.device && a.inode == b.inode;
}

DriveIdentity identity_of(const struct stat& status) {
    if (S_ISBLK(status.st_mode)) {
        return {true, status.st_rdev, 0};
    }
    return {false, status.st_dev, status.st_ino};
}

// Carries the claim. The drive's own descriptor is closed and opened again
// within a run (after the drive-side test), and a lock on it would end with
// each close: this one stays open, so no other run can come in between.
int claim_descriptor = -1;
DriveIdentity claimed{};

// The file the claim's lock is taken on. For a block device it is the
// kernel's directory of the device number, which every node of the disk
// leads to; where that cannot be opened, and for a drive file, the drive
// itself. Read-only and not exclusive: the claim reaches nothing of the
// drive and leaves the exclusive open to the drive's own descriptor.
int open_claim_file(const char* path, const DriveIdentity& drive) {
    if (drive.block_device) {
        char directory[64];
        std::snprintf(directory, sizeof directory, "/sys/dev/block/%u:%u", major(drive.device),
                      minor(drive.device));
        const int descriptor = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            return descriptor;
        }
    }
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A drive file is taken as the claim's descriptor found it, so that a file
// put in its place meanwhile is not the one claimed.
bool identify_claimed(const char* path, int descriptor, DriveIdentity* drive) {
    struct stat status {};
    if (drive->block_device) {
        return ::stat(path, &status) == 0 && same_drive(identity_of(status), *drive);
    }
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    *drive = identity_of(status);
    return true;
}

}  // namespace

DriveClaim claim_drive(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return DriveClaim::failed;
    }
    DriveIdentity drive = identity_of(status);
    if (claim_descriptor >= 0 && same_drive(drive, claimed)) {
        return DriveClaim::held;
    }
    const int descriptor = open_claim_file(path, drive);
    if (descriptor < 0) {
        return DriveClaim::failed;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        ::close(descriptor);
        return held_elsewhere ? DriveClaim::held_by_another_process : DriveClaim::failed;
    }
    if (!identify_claimed(path, descriptor, &drive)) {
        ::close(descriptor);
        return DriveClaim::failed;
    }
    if (claim_descriptor >= 0) {
        ::close(claim_descriptor);
    }
    claim_descriptor = descriptor;
    claimed = drive;
    return DriveClaim::held;
}

bool is_claimed_drive(int descriptor) {
    struct stat status {};
    return claim_descriptor >= 0 && ::fstat(descriptor, &status) == 0 &&
           same_drive(identity_of(status), claimed);
}

}  // namespace platform
