/*
 * Serves the platform drive functions from the one fuzz_disk. The handle is always 3 and the size
 * is FACTORY_DISK_BYTES. Setting the position, and every read or write, moves fuzz_disk.position.
 * A read fills its buffer from the window where the window overlaps it and with zeros elsewhere,
 * then hands the start, buffer and length to after_read if one is set. serve_at_data_window resets
 * the window, puts position at 0 and clears after_read.
 */
#include "support/fuzz_disk.h"

#include <algorithm>
#include <cstring>

#include "host_main/command_channel.h"
#include "platform/disk.h"

FuzzDisk fuzz_disk;

void serve_at_data_window(const uint8_t* data, size_t size) {
    fuzz_disk = FuzzDisk{data, size, 0, nullptr};
}

namespace {

// The part of [position, position + bytes) that the window covers goes to
// `out`, zeros around it.
void fill_from_window(uint8_t* out, uint64_t position, uint32_t bytes) {
    const uint64_t window_start = DATA_WINDOW_BYTE;
    const uint64_t window_end = window_start + fuzz_disk.window_bytes;
    const uint64_t end = position + bytes;
    // Clamping clips the window to the request: position 0, bytes 100, window at 40 with 20 bytes
    // gives from 40 and to 60, so 40 zeros, 20 copied bytes, 40 zeros; a window wholly outside the
    // request makes from equal to to, so the buffer is all zeros.
    const uint64_t from = std::clamp(window_start, position, end);
    const uint64_t to = std::clamp(window_end, from, end);
    std::memset(out, 0, from - position);
    if (to > from) {
        std::memcpy(out + (from - position), fuzz_disk.window + (from - window_start), to - from);
    }
    std::memset(out + (to - position), 0, end - to);
}

}  // namespace

namespace platform {

DiskHandle disk_open(const char*) {
    return 3;
}

bool disk_size(DiskHandle, uint64_t* bytes) {
    *bytes = FACTORY_DISK_BYTES;
    return true;
}

bool disk_set_position(DiskHandle, uint64_t byte_offset) {
    fuzz_disk.position = byte_offset;
    return true;
}

bool disk_read(DiskHandle, void* buffer, uint32_t bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t start = fuzz_disk.position;
    fill_from_window(out, start, bytes);
    // The position has already moved past this read when after_read sees it, so the hook can move
    // the window before the next read.
    fuzz_disk.position += bytes;
    if (fuzz_disk.after_read != nullptr) {
        fuzz_disk.after_read(start, out, bytes);
    }
    return true;
}

bool disk_write(DiskHandle, const void*, uint32_t bytes) {
    fuzz_disk.position += bytes;
    return true;
}

void disk_close(DiskHandle) {}

}  // namespace platform
