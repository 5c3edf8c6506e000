/*
 * Path "a", process 42, attempt 3 gives "a.42-3.tmp".
 */
#include <string>

#include "platform/station_files.h"

namespace platform {

std::string fresh_name(const char* path, unsigned long process_id, unsigned attempt) {
    return std::string(path) + "." + std::to_string(process_id) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace platform
