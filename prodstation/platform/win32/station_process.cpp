#include "platform/station_process.h"

namespace station {

// Nothing to ready on Win32: each tool is given its standard handles by name
// and its end is learned from its process handle.
void prepare_station_process() {}

}  // namespace station
