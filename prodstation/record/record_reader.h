// Reading one line of a results file back into its run.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "run_record.h"

namespace run_record {

// Bytes a parsed text must have readable after its end (the parser reads
// ahead in blocks).
inline constexpr size_t READ_AHEAD_BYTES = 16;

// The run the line describes, or nothing when the line is not a complete,
// well-formed record with values a run can have (a station that lost power
// mid-write leaves such a line). Keys it does not know are passed over.
std::optional<RunRecord> parse_run_record(std::string_view line);

// The same into `run`, whose storage is reused, for a line at text[0, size)
// followed by a zero byte and READ_AHEAD_BYTES readable bytes. The line's
// texts are decoded in place: its bytes are undefined afterwards. False,
// with `run` undefined, for a line that is no record.
bool parse_run_record_in_place(char* text, size_t size, RunRecord& run);

}  // namespace run_record
