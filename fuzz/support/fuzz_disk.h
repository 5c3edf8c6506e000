// The drive of a fuzz run. A read returns the fuzzed bytes where they stand
// on the disk, from the data window on, and zeros everywhere else; a write is
// taken and forgotten. It records nothing and allocates nothing, so that an
// input costs what the tool's own transfers cost: a target's step may make
// thousands of them.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzDisk {
    const uint8_t* window;  // the bytes at the data window, not owned
    size_t window_bytes;
    uint64_t position;
    // Sees every read as it returns: where it started and what it read.
    void (*after_read)(uint64_t position, const uint8_t* data, uint32_t bytes);
};

// The one disk behind the platform drive functions in the fuzz targets.
extern FuzzDisk fuzz_disk;

// Serves `size` bytes of `data` at the data window, with no reader after
// the reads.
void serve_at_data_window(const uint8_t* data, size_t size);
