// The station's own process, readied before it opens anything or starts a
// tool.
#pragma once

namespace station {

// Gives the station the process state its children rely on, whatever state
// it was started in.
void prepare_station_process();

}  // namespace station
