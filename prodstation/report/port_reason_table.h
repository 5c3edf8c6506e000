// Failures and station faults counted per drive port (columns) and reason
// (rows), each cell shaded by its count: a port whose runs keep failing for
// one reason, a worn socket or cable, stands out as one dark column.
#pragma once

#include <string>

#include "failures.h"

namespace station_report {

std::string port_reason_table(const std::string& id, const PortReasonGrid& grid);

}  // namespace station_report
