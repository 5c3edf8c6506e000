/*
 * Checks that runs_dir's results file is a regular file and opens it. It streams the runs through
 * read_results into ReportData, writing each CSV row on the way. Only after the whole file is read
 * does it build the HTML page in memory and write it. Each failure writes one message to err and
 * returns 1, and any exception that escapes is caught at the top. So the HTML file is created only
 * when reading and the CSV both succeeded.
 */
#include "run_report.h"

#include <fstream>
#include <sstream>
#include <string>

#include "record_csv.h"
#include "report_charts.h"
#include "report_data.h"
#include "report_page.h"
#include "results_reader.h"

namespace station_report {

namespace {

namespace fs = std::filesystem;

constexpr const char* RESULTS_FILE = "results.jsonl";
// CSV rows are written in pieces of this size as the runs are read.
constexpr size_t CSV_PIECE_BYTES = 1 << 20;

// fs::status follows symbolic links, so only the type of the target is named.
std::string file_kind(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

// A results file that is no regular file would never end (a pipe, a
// device) or cannot be read as one; its name is checked before it is opened,
// as opening a pipe already waits for a writer.
bool readable_results(const fs::path& source, std::ostream& err) {
    // The error_code overload reports a failed lookup through error instead of throwing.
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    // A missing file, or a failed lookup that gives no type, reads as "no such file". Any other
    // non-regular type is named below.
    if (status.type() == fs::file_type::not_found || (error && status.type() == fs::file_type::none)) {
        err << "prodstation: cannot read " << source.string() << ": no such file\n";
        return false;
    }
    if (status.type() != fs::file_type::regular) {
        err << "prodstation: " << source.string() << " is " << file_kind(status.type())
            << ", not a results file; the report reads only a regular file\n";
        return false;
    }
    return true;
}

bool written(const std::ofstream& file, const fs::path& path, std::ostream& err) {
    // The stream's state covers both a failed open and any failed write before it.
    if (!file) {
        err << "prodstation: cannot write " << path.string() << "\n";
        return false;
    }
    return true;
}

bool write_text(std::ofstream& file, const std::string& text, const fs::path& path, std::ostream& err) {
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return written(file, path, err);
}

bool close_file(std::ofstream& file, const fs::path& path, std::ostream& err) {
    // Closing flushes, so a write that fails only at the flush, on a full disk for instance, shows
    // here.
    file.close();
    return written(file, path, err);
}

std::string summary_line(const ReportData& data) {
    const Tally& tally = data.tally;
    std::string line =
        std::to_string(tally.runs()) + " runs: " + std::to_string(tally.produced) + " produced, " +
        std::to_string(tally.failed) + " failed, " + std::to_string(tally.timing_tests) + " timing tests, " +
        std::to_string(tally.cut_short) + " cut short, " + std::to_string(tally.station_faults) +
        " station faults; yield " + yield_text(tally.yield()) + "\n";
    // These lines are added only when they apply.
    if (data.damaged_lines > 0) {
        line += "skipped " + std::to_string(data.damaged_lines) + " unreadable line(s)\n";
    }
    if (data.timeline.undated_runs() > 0) {
        line += std::to_string(data.timeline.undated_runs()) +
                " run(s) with an impossible date, not placed in time\n";
    }
    return line;
}

// Reads the results into data and writes each run's CSV row on the way.
bool read_and_write_csv(std::istream& results, const fs::path& csv, ReportData& data, std::ostream& err) {
    // trunc replaces any CSV left from an earlier report.
    std::ofstream table(csv, std::ios::binary | std::ios::trunc);
    // The header starts the first piece.
    std::string rows = run_record::csv_header();
    // After a failed open or write, writing stays false: no more pieces are written, while the
    // runs are still read into data.
    bool writing = written(table, csv, err);
    const run_record::ReadCounts counts = run_record::read_results(
        results, run_record::append_csv_row, [&](const run_record::RunRecord& run, std::string_view row) {
            data.take(run);
            rows += row;
            // Once the buffered rows reach 1,048,576 bytes they are written and the buffer is
            // cleared.
            if (rows.size() >= CSV_PIECE_BYTES && writing) {
                writing = write_text(table, rows, csv, err);
                rows.clear();
            }
        });
    data.damaged_lines = counts.damaged_lines;
    // The last piece, or the header alone when the file has no runs, is written before closing.
    // The && skips both steps once writing is false.
    return writing && write_text(table, rows, csv, err) && close_file(table, csv, err);
}

int report(const fs::path& runs_dir, const fs::path& html, const fs::path& csv, std::ostream& out,
           std::ostream& err) {
    const fs::path source = runs_dir / RESULTS_FILE;
    if (!readable_results(source, err)) {
        return 1;
    }
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        err << "prodstation: cannot read " << source.string() << "\n";
        return 1;
    }
    ReportData data;
    if (!read_and_write_csv(file, csv, data, err)) {
        return 1;
    }
    // Only bad() counts as a read error, since eof and fail are set when reading reaches the end.
    if (file.bad()) {
        err << "prodstation: cannot read " << source.string() << "\n";
        return 1;
    }
    std::ostringstream page;
    // The page is built in memory, so the HTML file is opened only once the page is complete.
    write_report_page(data, source.string(), page);
    std::ofstream page_file(html, std::ios::binary | std::ios::trunc);
    if (!write_text(page_file, page.str(), html, err) || !close_file(page_file, html, err)) {
        return 1;
    }
    out << summary_line(data) << "report: " << html.string() << "\ncsv: " << csv.string() << "\n";
    return 0;
}

}  // namespace

int run_report(const fs::path& runs_dir, const std::optional<fs::path>& html,
               const std::optional<fs::path>& csv, std::ostream& out, std::ostream& err) {
    try {
        // Without a path given, both outputs go into runs_dir.
        return report(runs_dir, html.value_or(runs_dir / "report.html"),
                      csv.value_or(runs_dir / "report.csv"), out, err);
    } catch (const std::exception& error) {
        err << "prodstation: report: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace station_report
