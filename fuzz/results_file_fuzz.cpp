// A station's results file as a power loss, a full disk or a hand may leave
// it. Every run the reader keeps is one the station could have written: its
// line, written again and read back, is the same line; its CSV row is made.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "record_csv.h"
#include "record_line.h"
#include "record_reader.h"
#include "results_reader.h"

namespace {

void check_round_trip(const run_record::RunRecord& run, std::string& csv) {
    const std::string line = run_record::results_line(run);
    const auto again = run_record::parse_run_record(line);
    if (!again || run_record::results_line(*again) != line) {
        std::abort();
    }
    run_record::append_csv_row(run, csv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string csv;
    std::istringstream file(text);
    const run_record::ReadCounts counts =
        run_record::read_results(file, [&](const run_record::RunRecord& run) { check_round_trip(run, csv); });
    if (const auto whole = run_record::parse_run_record(text)) {
        check_round_trip(*whole, csv);
        if (text.find('\n') == std::string::npos && counts.runs != 1) {
            std::abort();  // a record alone on its line is read from the file too
        }
    }
    return 0;
}
