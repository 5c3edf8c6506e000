// Holds a drive as a run of prodtool holds it from its open to its end: drive
// <n> is opened through the station's own raw-disk layer
// ($PRODTOOL_DEVICE_DIR/PHYSICALDRIVE<n>), "held" is printed, and the drive
// stays open until standard input ends. Test equipment for the one-drive,
// one-run rule on real disks.
#include <cstdio>

#include "platform/disk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drive_holder drive-number\n");
        return 2;
    }
    char path[64];
    std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%s", argv[1]);
    const platform::DiskHandle disk = platform::disk_open(path);
    if (!platform::is_opened_disk(disk)) {
        std::printf("refused (%ld)\n", static_cast<long>(disk));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    platform::disk_close(disk);
    return 0;
}
