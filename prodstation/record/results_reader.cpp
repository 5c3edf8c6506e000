#include "results_reader.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "record_reader.h"

namespace run_record {

namespace {

constexpr size_t CHUNK_BYTES = 1 << 20;
// Every record begins so; within a record it cannot recur, as a quote in a
// text is written escaped.
constexpr std::string_view RECORD_START = "{\"drive\"";

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

class LineReader {
  public:
    explicit LineReader(const std::function<void(const RunRecord&)>& take_run) : take_run_(take_run) {}

    // The line at text[0, size), with room for the parser after it.
    void read_line(char* text, size_t size) {
        const std::string_view line(text, size);
        if (blank(line)) {
            return;
        }
        if (parse(text, size)) {
            return;
        }
        size_t next = line.find(RECORD_START, 1);
        if (next == std::string_view::npos) {
            ++counts_.damaged_lines;
            return;
        }
        // Each piece from one record start to the next is read once, so a
        // damaged line costs at most twice its length; it counts once
        // however many pieces of it are lost.
        bool damaged = false;
        for (size_t from = 0; from < size;) {
            const size_t to = next == std::string_view::npos ? size : next;
            damaged = !read_piece(text + from, to - from) || damaged;
            from = to;
            next = to < size ? line.find(RECORD_START, to + 1) : std::string_view::npos;
        }
        if (damaged) {
            ++counts_.damaged_lines;
        }
    }

    void count_damaged() {
        ++counts_.damaged_lines;
    }

    ReadCounts counts() const {
        return counts_;
    }

  private:
    bool parse(char* text, size_t size) {
        const char after = text[size];
        text[size] = '\0';
        const bool parsed = parse_run_record_in_place(text, size, run_);
        text[size] = after;
        if (parsed) {
            ++counts_.runs;
            take_run_(run_);
        }
        return parsed;
    }

    // False when the piece is no record.
    bool read_piece(char* text, size_t size) {
        return blank(std::string_view(text, size)) || parse(text, size);
    }

    const std::function<void(const RunRecord&)>& take_run_;
    RunRecord run_;
    ReadCounts counts_;
};

}  // namespace

ReadCounts read_results(std::istream& file, const std::function<void(const RunRecord&)>& take_run) {
    LineReader reader(take_run);
    // A held line's start, then a chunk read behind it, then the parser's
    // room after the last byte.
    std::vector<char> buffer(MOST_LINE_BYTES + CHUNK_BYTES + READ_AHEAD_BYTES + 1);
    const size_t usable = MOST_LINE_BYTES + CHUNK_BYTES;
    size_t held = 0;
    bool passing_over = false;  // the rest of a line too long to hold
    for (;;) {
        file.read(buffer.data() + held, static_cast<std::streamsize>(usable - held));
        const auto got = static_cast<size_t>(file.gcount());
        if (got == 0) {
            break;
        }
        char* const data = buffer.data();
        const size_t filled = held + got;
        size_t begin = 0;
        for (size_t search = held;;) {
            auto* end = static_cast<char*>(std::memchr(data + search, '\n', filled - search));
            if (end == nullptr) {
                break;
            }
            const auto at = static_cast<size_t>(end - data);
            if (passing_over || at - begin > MOST_LINE_BYTES) {
                passing_over = false;
                reader.count_damaged();
            } else {
                reader.read_line(data + begin, at - begin);
            }
            begin = search = at + 1;
        }
        held = filled - begin;
        if (passing_over || held > MOST_LINE_BYTES) {
            passing_over = true;
            held = 0;
        } else {
            std::memmove(data, data + begin, held);
        }
    }
    if (passing_over) {
        reader.count_damaged();
    } else if (held > 0) {
        reader.read_line(buffer.data(), held);
    }
    return reader.counts();
}

}  // namespace run_record
