// Files the station keeps for itself across runs, written so that a power
// loss or a killed process leaves either the old contents or the new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Creates the directory when it does not exist. False when it neither
// exists nor can be made.
bool make_directory(const char* path);

// Writes the contents beside the file, flushes them to the station's disk and
// puts them in the file's place in one step, then makes that step durable.
// False on failure, with the file as it was. The contents go first to a file
// of this process's own, made new (never one that exists, nor through a link
// planted at its name), so that stations sharing the directory never write
// into one another's: fresh_name(path, process id, attempt) for the first
// attempt whose name is free.
bool replace_file_durably(const char* path, const uint8_t* bytes, size_t count);

inline constexpr unsigned FRESH_NAME_ATTEMPTS = 64;

// "<path>.<process id>-<attempt>.tmp": not a name the file's readers take.
std::string fresh_name(const char* path, unsigned long process_id, unsigned attempt);

// Removes the file, durably; true also when there is no such file.
bool remove_file_durably(const char* path);

// Calls `each` with the name of every file in the directory, in no order.
// False when the directory cannot be read (a missing one has no files).
bool list_directory(const char* path, void (*each)(const char* name, void* context), void* context);

}  // namespace platform
