// The report's charts, each an inline SVG element (or a table) with a fixed
// id.
#pragma once

#include <optional>
#include <string>

#include "report_data.h"

namespace station_report {

std::string yield_over_time_chart(const RunTimeline& timeline);
std::string yield_per_port_chart(const PortTallies& ports);
std::string failures_by_stage_chart(const FailureCounts& failures);
std::string failures_by_reason_chart(const FailureCounts& failures);
std::string failures_per_port_table(const FailureCounts& failures);
std::string factory_bad_chart(const FactoryBadMap& map);
std::string run_time_chart(const RunTimes& run_times);

// The text of a yield: "92.3%", or "-" when no drive got a verdict.
std::string yield_text(const std::optional<double>& yield);

}  // namespace station_report
