// The drive a run is given: only a drive in factory mode is ever written,
// never a disk of the station and never a drive another run holds.
#pragma once

#include <cstdint>

#include "sector.h"

// The SDRAM the SATA/SDRAM test covers: every sector behind the command
// sector, which stays alone.
inline constexpr uint64_t SDRAM_TEST_AREA_START_BYTE = SECTOR_BYTES;
inline constexpr uint32_t SDRAM_TEST_AREA_SECTORS = 127099;

// Opens "\\.\PHYSICALDRIVE<n>" into the work block, or ends the run with the
// reason: a disk of the station, a drive another run holds, no such drive,
// or a disk that is not a drive in factory mode.
void open_target_drive(uint32_t drive_number);

// Ends the run unless the opened disk has the size of a drive in factory
// mode. Asked before the first write of every open of the drive.
void check_factory_mode_disk(const char* path, uint32_t drive_number);
