#include "results_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "record_reader.h"

namespace run_record {

namespace {

// The file is read in pieces of the buffer's size. The buffer starts small
// for a small file, grows to READ_BYTES while the file goes on, and beyond
// only to hold a long line.
constexpr size_t FIRST_BUFFER_BYTES = 1 << 14;
constexpr size_t READ_BYTES = 1 << 18;
// Lines are parsed in batches of about this size, on as many threads as the
// processor runs at once (at most MOST_WORKERS); the runs go to the caller
// in file order. The batches in flight bound the memory.
constexpr size_t BATCH_BYTES = 1 << 20;
constexpr unsigned MOST_WORKERS = 4;
// Every record begins so; within a record it cannot recur, as a quote in a
// text is written escaped.
constexpr std::string_view RECORD_START = "{\"drive\"";

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Whole lines, one after the other, and the runs parsed from them.
struct Batch {
    std::vector<char> text;
    std::vector<size_t> line_ends;  // where each line ends in text
    std::vector<RunRecord> runs;    // the first run_count hold this batch's runs; the rest are storage
    size_t run_count = 0;
    std::string rows;              // the rows made of the runs, one after the other
    std::vector<size_t> row_ends;  // where each run's row ends in rows
    uint64_t damaged_lines = 0;
    bool parsed = false;

    void clear() {
        text.clear();
        line_ends.clear();
        run_count = 0;
        rows.clear();
        row_ends.clear();
        damaged_lines = 0;
        parsed = false;
    }
};

// Parses the lines of one batch at a time.
class LineParser {
  public:
    explicit LineParser(const RowMaker& make_row) : make_row_(make_row) {}

    void parse_batch(Batch& batch) {
        size_t begin = 0;
        for (size_t end : batch.line_ends) {
            read_line(batch.text.data() + begin, end - begin, batch);
            begin = end;
        }
    }

  private:
    void read_line(const char* text, size_t size, Batch& batch) {
        const std::string_view line(text, size);
        if (blank(line) || parse(text, size, batch)) {
            return;
        }
        size_t next = line.find(RECORD_START, 1);
        if (next == std::string_view::npos) {
            ++batch.damaged_lines;
            return;
        }
        // A record cut off by a power loss has no line end, so the next
        // record is appended to its line. Each piece from one record start
        // to the next is read once, so a damaged line costs at most twice
        // its length; it counts once however many pieces of it are lost.
        bool damaged = false;
        for (size_t from = 0; from < size;) {
            const size_t to = next == std::string_view::npos ? size : next;
            const std::string_view piece = line.substr(from, to - from);
            damaged = !(blank(piece) || parse(piece.data(), piece.size(), batch)) || damaged;
            from = to;
            next = to < size ? line.find(RECORD_START, to + 1) : std::string_view::npos;
        }
        if (damaged) {
            ++batch.damaged_lines;
        }
    }

    // The parser decodes a copy, so that a line that is no record is still
    // whole for the search of a record behind a cut-off one.
    bool parse(const char* text, size_t size, Batch& batch) {
        if (copy_.size() < size + READ_AHEAD_BYTES + 1) {
            copy_.resize(size + READ_AHEAD_BYTES + 1);
        }
        std::memcpy(copy_.data(), text, size);
        copy_[size] = '\0';
        if (batch.runs.size() == batch.run_count) {
            batch.runs.emplace_back();
        }
        RunRecord& run = batch.runs[batch.run_count];
        if (!parse_run_record_in_place(copy_.data(), size, run)) {
            return false;
        }
        ++batch.run_count;
        if (make_row_) {
            make_row_(run, batch.rows);
        }
        batch.row_ends.push_back(batch.rows.size());
        return true;
    }

    const RowMaker& make_row_;
    std::vector<char> copy_;
};

// Threads that parse the batches handed to them.
class ParserThreads {
  public:
    ParserThreads(unsigned count, const RowMaker& make_row) : make_row_(make_row) {
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }

    ~ParserThreads() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void parse(Batch* batch) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(batch);
        }
        work_.notify_one();
    }

    void wait_for(const Batch& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        parsed_.wait(lock, [&] { return batch.parsed; });
    }

  private:
    void work() {
        LineParser parser(make_row_);
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                batch = queue_.front();
                queue_.pop_front();
            }
            parser.parse_batch(*batch);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                batch->parsed = true;
            }
            parsed_.notify_all();
        }
    }

    const RowMaker& make_row_;
    std::mutex mutex_;
    std::condition_variable work_, parsed_;
    std::deque<Batch*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Hands batches to the threads as they fill and the runs of each batch to
// the caller, oldest batch first.
class BatchPipeline {
  public:
    BatchPipeline(const RowMaker& make_row, const RowTaker& take_run, unsigned workers)
        : make_row_(make_row), take_run_(take_run), workers_(workers), batches_(2 * workers + 1) {}

    void add_line(const char* text, size_t size) {
        Batch& batch = batches_[filling_ % batches_.size()];
        batch.text.insert(batch.text.end(), text, text + size);
        batch.line_ends.push_back(batch.text.size());
        if (batch.text.size() >= BATCH_BYTES) {
            send();
        }
    }

    void count_damaged() {
        ++counts_.damaged_lines;
    }

    ReadCounts finish() {
        Batch& last = batches_[filling_ % batches_.size()];
        if (!threads_ && !last.text.empty()) {
            // A file of one batch is parsed where it is read, without threads.
            LineParser(make_row_).parse_batch(last);
            last.parsed = true;
            ++filling_;
        } else if (!last.text.empty()) {
            send();
        }
        while (taking_ < filling_) {
            take_oldest();
        }
        return counts_;
    }

  private:
    void send() {
        if (!threads_) {
            threads_.emplace(workers_, make_row_);
        }
        threads_->parse(&batches_[filling_ % batches_.size()]);
        ++filling_;
        if (filling_ - taking_ == batches_.size()) {
            take_oldest();
        }
    }

    void take_oldest() {
        Batch& batch = batches_[taking_ % batches_.size()];
        if (threads_) {
            threads_->wait_for(batch);
        }
        size_t row_start = 0;
        for (size_t i = 0; i < batch.run_count; ++i) {
            const std::string_view row(batch.rows.data() + row_start, batch.row_ends[i] - row_start);
            take_run_(batch.runs[i], row);
            row_start = batch.row_ends[i];
        }
        counts_.runs += batch.run_count;
        counts_.damaged_lines += batch.damaged_lines;
        batch.clear();
        ++taking_;
    }

    const RowMaker& make_row_;
    const RowTaker& take_run_;
    const unsigned workers_;
    std::vector<Batch> batches_;
    size_t filling_ = 0;  // batches sent
    size_t taking_ = 0;   // batches whose runs were taken
    ReadCounts counts_;
    std::optional<ParserThreads> threads_;  // last, so that they stop first
};

unsigned worker_count() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, MOST_WORKERS);
}

}  // namespace

ReadCounts read_results(std::istream& file, const std::function<void(const RunRecord&)>& take_run) {
    const RowTaker take = [&](const RunRecord& run, std::string_view) { take_run(run); };
    return read_results(file, RowMaker(), take);
}

ReadCounts read_results(std::istream& file, const RowMaker& make_row, const RowTaker& take_run) {
    BatchPipeline pipeline(make_row, take_run, worker_count());
    std::vector<char> buffer(FIRST_BUFFER_BYTES);
    size_t held = 0;            // the start of a line, before the bytes read next
    bool passing_over = false;  // the rest of a line too long to hold
    bool filled = false;        // the last read filled the buffer
    for (;;) {
        const bool grow = held > buffer.size() / 2 || (filled && buffer.size() < READ_BYTES);
        if (grow && buffer.size() <= MOST_LINE_BYTES) {
            buffer.resize(std::min(2 * buffer.size(), MOST_LINE_BYTES + FIRST_BUFFER_BYTES));
        }
        const size_t wanted = buffer.size() - held;
        file.read(buffer.data() + held, static_cast<std::streamsize>(wanted));
        const auto got = static_cast<size_t>(file.gcount());
        if (got == 0) {
            break;
        }
        filled = got == wanted;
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
                pipeline.count_damaged();
            } else {
                pipeline.add_line(data + begin, at - begin);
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
        pipeline.count_damaged();
    } else if (held > 0) {
        pipeline.add_line(buffer.data(), held);
    }
    return pipeline.finish();
}

}  // namespace run_record
