// The claim of a process on the drive it produces (platform/disk.h,
// BUSY_DISK_HANDLE).
#pragma once

namespace platform {

enum class DriveClaim { held, held_by_another_process, failed };

// Claims the drive at `path` (links followed) for this process with an
// exclusive flock on a read-only descriptor, kept open until the process
// ends: for a block device, of the kernel's directory of its device number
// (/sys/dev/block/<major>:<minor>), so that every node of one disk is held
// by the one claim; for a drive file, of the file. A drive the process holds
// already stays held; claiming another drive moves the claim to it.
// `failed` when the drive cannot be opened or locked for another reason.
DriveClaim claim_drive(const char* path);

// Whether the open `descriptor` is of the drive this process claimed: the
// name may have been given to another disk or file between the claim and
// the open.
bool is_claimed_drive(int descriptor);

}  // namespace platform
