/*
 * Decides from sysfs and the mount table whether a block device is one the station relies on or
 * only part of a disk, and whether a regular file backs a loop device. A disk is widened to its
 * own device number plus its partitions' numbers. A device stands on the disk when its number is
 * among those, or when a device under one of its "slaves" directories does, followed at most
 * MAX_STACK_DEPTH levels down. is_station_disk tests the root file system first and then each
 * mountinfo line.
 */
#include "platform/posix/station_disk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/mount_table.h"

namespace platform {

namespace {

// The disk and its partitions.
struct DiskDevices {
    // At most 256 numbers fit, the disk's own number included. disk_devices drops any partitions
    // beyond that.
    dev_t device[256];
    size_t count;
};

// A stacked device (volume manager, RAID, encryption) is followed this many
// levels down to the disks it stands on.
constexpr int MAX_STACK_DEPTH = 8;

bool read_device_number(const char* dev_file, dev_t* out) {
    std::FILE* file = std::fopen(dev_file, "r");
    if (file == nullptr) {
        return false;
    }
    unsigned major = 0;
    unsigned minor = 0;
    // A sysfs dev file holds "major:minor", for example "8:16". The read succeeds only when both
    // numbers are parsed.
    const bool read = std::fscanf(file, "%u:%u", &major, &minor) == 2;
    std::fclose(file);
    *out = makedev(major, minor);
    return read;
}

void sysfs_directory(dev_t device, const char* below, char* out, size_t capacity) {
    // below is appended as it is, so it must be empty or start with '/'. For example, 8:0 with
    // "/slaves" gives "/sys/dev/block/8:0/slaves".
    std::snprintf(out, capacity, "/sys/dev/block/%u:%u%s", major(device), minor(device), below);
}

bool file_exists(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0;
}

// Calls `take` with the device number of every entry of the directory that
// has a "dev" file (and the file `marker`, when given).
template <typename Take>
void for_each_device_in(const char* directory, const char* marker, Take take) {
    DIR* entries = ::opendir(directory);
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        // Skips "." and ".." as well as any other entry whose name starts with a dot.
        if (entry->d_name[0] == '.') {
            continue;
        }
        char path[512];
        // With a marker such as "partition", only the subdirectories that contain that file are
        // taken. For a disk's sysfs directory, this keeps its partitions.
        if (marker != nullptr) {
            std::snprintf(path, sizeof path, "%s/%s/%s", directory, entry->d_name, marker);
            if (!file_exists(path)) {
                continue;
            }
        }
        std::snprintf(path, sizeof path, "%s/%s/dev", directory, entry->d_name);
        dev_t device = 0;
        if (read_device_number(path, &device)) {
            take(device);
        }
    }
    ::closedir(entries);
}

DiskDevices disk_devices(dev_t disk) {
    // The disk's own number comes first and the count starts at one, so a disk with no partitions
    // still matches itself.
    DiskDevices devices{{disk}, 1};
    char directory[128];
    sysfs_directory(disk, "", directory, sizeof directory);
    for_each_device_in(directory, "partition", [&devices](dev_t partition) {
        if (devices.count < sizeof devices.device / sizeof devices.device[0]) {
            devices.device[devices.count++] = partition;
        }
    });
    return devices;
}

bool stands_on(dev_t device, const DiskDevices& disk, int depth) {
    for (size_t i = 0; i < disk.count; ++i) {
        if (disk.device[i] == device) {
            return true;
        }
    }
    // depth counts the levels below the starting device. For example, a mount on an encryption
    // device over RAID over a partition matches at depth 2, well under the limit of 8.
    if (depth == MAX_STACK_DEPTH) {
        return false;
    }
    char slaves[128];
    sysfs_directory(device, "/slaves", slaves, sizeof slaves);
    bool found = false;
    for_each_device_in(slaves, nullptr,
                       [&](dev_t slave) { found = found || stands_on(slave, disk, depth + 1); });
    return found;
}

// A file system names its device by number, and by its source where the
// number is not a device's (as for a file system of several devices).
bool mount_stands_on(const MountEntry& mount, const DiskDevices& disk) {
    if (stands_on(makedev(mount.major, mount.minor), disk, 0)) {
        return true;
    }
    struct stat source {};
    // Only an absolute source that names a block device node is tried, so a pseudo file system's
    // source name gives false.
    return mount.source[0] == '/' && ::stat(mount.source, &source) == 0 && S_ISBLK(source.st_mode) &&
           stands_on(source.st_rdev, disk, 0);
}

bool find_mount_on(const DiskDevices& disk, char* reason, size_t capacity) {
    // The table lists mounts as this process sees them. An unreadable table counts as no mount
    // found.
    std::FILE* table = std::fopen("/proc/self/mountinfo", "r");
    if (table == nullptr) {
        return false;
    }
    bool found = false;
    char line[4096];
    // The loop stops at the first match, so reason names that mount.
    while (!found && std::fgets(line, sizeof line, table) != nullptr) {
        MountEntry mount;
        if (parse_mount_line(line, &mount) && mount_stands_on(mount, disk)) {
            std::snprintf(reason, capacity, "%s is mounted on %s", mount.source, mount.mount_point);
            found = true;
        }
    }
    std::fclose(table);
    return found;
}

// The file a loop device reads and writes, as the kernel names it (a file
// removed since is "<path> (deleted)", and no longer the one at `path`).
bool loop_backing_file(const char* loop_name, char* path, size_t capacity) {
    char sysfs[320];
    std::snprintf(sysfs, sizeof sysfs, "/sys/block/%s/loop/backing_file", loop_name);
    std::FILE* file = std::fopen(sysfs, "r");
    if (file == nullptr) {
        return false;
    }
    const bool read = std::fgets(path, static_cast<int>(capacity), file) != nullptr;
    std::fclose(file);
    // Strips the trailing newline. After a failed read, the buffer is left as an empty string.
    path[read ? std::strcspn(path, "\n") : 0] = '\0';
    return read;
}

}  // namespace

bool backs_a_loop_device(const char* path, char* reason, size_t capacity) {
    struct stat named {};
    // Only a regular file is looked for among the loop devices' backing files; a missing path or a
    // block device gives false.
    if (::stat(path, &named) != 0 || !S_ISREG(named.st_mode)) {
        return false;
    }
    DIR* disks = ::opendir("/sys/block");
    if (disks == nullptr) {
        return false;
    }
    bool backs = false;
    while (const dirent* entry = ::readdir(disks)) {
        char backing[4096];
        struct stat status {};
        // Files are matched by device and inode rather than by name, so a file reached through
        // another name still matches. A removed backing file, named with " (deleted)", fails the
        // stat.
        if (std::strncmp(entry->d_name, "loop", 4) == 0 &&
            loop_backing_file(entry->d_name, backing, sizeof backing) && ::stat(backing, &status) == 0 &&
            status.st_dev == named.st_dev && status.st_ino == named.st_ino) {
            std::snprintf(reason, capacity, "it backs the loop device /dev/%s", entry->d_name);
            backs = true;
            break;
        }
    }
    ::closedir(disks);
    return backs;
}

bool is_block_device(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISBLK(status.st_mode);
}

bool is_part_of_a_disk(const char* path, char* reason, size_t capacity) {
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISBLK(status.st_mode)) {
        return false;
    }
    char sysfs[128];
    sysfs_directory(status.st_rdev, "/partition", sysfs, sizeof sysfs);
    // A "partition" file in the device's sysfs directory marks the device as a partition.
    if (file_exists(sysfs)) {
        std::snprintf(reason, capacity, "it is a partition, not a whole disk");
        return true;
    }
    sysfs_directory(status.st_rdev, "/slaves", sysfs, sizeof sysfs);
    bool stacked = false;
    // A single slave with a dev file is enough to count the device as stacked.
    for_each_device_in(sysfs, nullptr, [&stacked](dev_t) { stacked = true; });
    if (stacked) {
        std::snprintf(reason, capacity, "it stands on other devices (a volume manager, RAID or encryption)");
    }
    return stacked;
}

bool is_station_disk(const char* path, char* reason, size_t capacity) {
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISBLK(status.st_mode)) {
        return false;
    }
    const DiskDevices disk = disk_devices(status.st_rdev);
    struct stat root {};
    // The st_dev of "/" is the root file system's device. Testing it first makes reason name the
    // running system rather than a mount.
    if (::stat("/", &root) == 0 && stands_on(root.st_dev, disk, 0)) {
        std::snprintf(reason, capacity, "the running system stands on it");
        return true;
    }
    return find_mount_on(disk, reason, capacity);
}

}  // namespace platform
