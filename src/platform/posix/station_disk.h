// Whether a disk is one the station itself uses (platform/disk.h,
// REFUSED_DISK_HANDLE): it, or one of its partitions, holds a mounted file
// system or the running system.
#pragma once

#include <cstddef>

namespace platform {

// True for a block device at `path` (links followed) that is or holds a
// partition that is mounted, or that "/" stands on, also through stacked
// devices. `reason` then says which. Anything but a block device is false.
bool is_station_disk(const char* path, char* reason, size_t capacity);

// True for a block device at `path` (links followed) that is not a whole
// disk of its own: a partition, or a device stacked on others. A drive in
// factory mode is a whole disk (platform/disk.h, NOT_A_WHOLE_DISK_HANDLE);
// a partition of a station disk would pass the checks above while a sibling
// partition holds the station's files. `reason` then says which.
bool is_part_of_a_disk(const char* path, char* reason, size_t capacity);

// True for a regular file at `path` (links followed) that a loop device
// reads and writes: the station's disk that the device is, written behind
// the device's back. `reason` then names the device.
bool backs_a_loop_device(const char* path, char* reason, size_t capacity);

bool is_block_device(const char* path);

}  // namespace platform
