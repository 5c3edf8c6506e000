/*
 * Reads one results-file line back into a RunRecord with rapidjson's event reader, which decodes
 * strings in place and hands numbers over as their text. RecordHandler writes each value into the
 * run as its event arrives, checking type, depth and range, and sets a bit for each required key
 * it meets. A container under an unknown key is passed over by counting depth to its close. The
 * line is accepted only when the reader succeeds, stops exactly at size, and the record closed
 * with every required key seen.
 */
#include "record_reader.h"

#include <rapidjson/reader.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "utc_time.h"

namespace run_record {

namespace {

// No record nests deeper than its factory-bad entries; a line that does is
// given up at once, whatever its size.
constexpr int MOST_DEPTH = 8;

// Each enumerator's value is also its bit in the seen mask, so REQUIRED and mark() depend on this
// order; unknown, bit 0, is never marked.
enum class Field {
    unknown,
    drive,
    serial,
    build,
    fw_revision,
    model,
    options,
    start,
    end,
    seconds,
    exit_code,
    result,
    stage,
    errors,
    fail_record,
    run_dir,
    factory_bad,
};

constexpr std::pair<std::string_view, Field> FIELDS[] = {
    {"drive", Field::drive},     {"serial", Field::serial},
    {"build", Field::build},     {"fw_revision", Field::fw_revision},
    {"model", Field::model},     {"options", Field::options},
    {"start", Field::start},     {"end", Field::end},
    {"seconds", Field::seconds}, {"exit_code", Field::exit_code},
    {"result", Field::result},   {"stage", Field::stage},
    {"errors", Field::errors},   {"fail_record", Field::fail_record},
    {"run_dir", Field::run_dir}, {"factory_bad", Field::factory_bad},
};

// The fields every record has.
constexpr unsigned REQUIRED =
    1U << static_cast<unsigned>(Field::drive) | 1U << static_cast<unsigned>(Field::start) |
    1U << static_cast<unsigned>(Field::end) | 1U << static_cast<unsigned>(Field::seconds) |
    1U << static_cast<unsigned>(Field::exit_code) | 1U << static_cast<unsigned>(Field::result);

// Each enumerator is also its bit in entry_seen_, bank at bit 1 up to percent at bit 4, so 0x1E
// (binary 11110) means all four were set.
enum class EntryField { unknown, bank, chip, blocks, percent };
constexpr unsigned ENTRY_COMPLETE = 0x1E;  // bank, chip, blocks and percent

// A linear scan over the 16 names; any other key maps to unknown, whose scalar value is accepted
// and whose container value is skipped.
Field field_named(std::string_view name) {
    for (const auto& [known, field] : FIELDS) {
        if (name == known) {
            return field;
        }
    }
    return Field::unknown;
}

EntryField entry_field_named(std::string_view name) {
    if (name == "bank") {
        return EntryField::bank;
    }
    if (name == "chip") {
        return EntryField::chip;
    }
    if (name == "blocks") {
        return EntryField::blocks;
    }
    return name == "percent" ? EntryField::percent : EntryField::unknown;
}

// A number as the parser read it: whole, or with a fraction or exponent.
struct Number {
    bool whole;
    int64_t integer;
    double value;
};

// Reading a decimal fraction exactly costs a few hundred instructions, and a
// results file repeats few of them (the shares of a chip's blocks, the run
// times): each thread keeps the values it read, one per slot of a table.
class Fractions {
  public:
    // False for a number beyond a double.
    bool read(std::string_view text, double& value) {
        // Longer texts do not fit a slot and are read every time.
        if (text.size() > MOST_CACHED) {
            return read_exactly(text, value);
        }
        // A 64-bit FNV-1a hash; its top SLOT_BITS bits pick one of the 1024 slots, the only one
        // that text can occupy.
        uint64_t hash = 14695981039346656037ULL;
        for (char c : text) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        Slot& slot = slots_[hash >> (64 - SLOT_BITS)];
        // A hit needs the same length and the same bytes, so texts sharing a slot never read each
        // other's value; a miss replaces whatever the slot held.
        if (slot.size != text.size() || std::memcmp(slot.text, text.data(), text.size()) != 0) {
            if (!read_exactly(text, slot.value)) {
                // Emptied, so a text beyond a double is never cached and fails again each time it
                // is met.
                slot.size = 0;
                return false;
            }
            std::memcpy(slot.text, text.data(), text.size());
            slot.size = static_cast<uint8_t>(text.size());
        }
        value = slot.value;
        return true;
    }

  private:
    static constexpr size_t MOST_CACHED = 24;
    static constexpr unsigned SLOT_BITS = 10;
    struct Slot {
        char text[MOST_CACHED];
        uint8_t size = 0;  // none yet: no number is empty
        double value = 0;
    };

    static bool read_exactly(std::string_view text, double& value) {
        return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    }

    std::array<Slot, size_t{1} << SLOT_BITS> slots_{};
};

// A number the parser found well-formed, read exactly: a whole one beyond
// 64 bits stands above every range, a fraction beyond a double is infinite.
Number number_of(std::string_view text) {
    const char* const end = text.data() + text.size();
    Number number{true, 0, 0};
    // Tried first as a 64-bit integer; the number is whole only when that reading uses the whole
    // text. "-42" is whole, while "3.0" stops at the dot and "1e3" at the e, so both take the
    // fraction path and fail every whole-only range.
    const auto whole = std::from_chars(text.data(), end, number.integer);
    if (whole.ptr == end) {
        if (whole.ec != std::errc()) {
            // An overflowing integer still consumes all its digits, so "99999999999999999999"
            // lands here as INT64_MAX, above any range passed to in_range; a negative one becomes
            // INT64_MIN.
            number.integer = text[0] == '-' ? INT64_MIN : INT64_MAX;
        }
        return number;
    }
    number.whole = false;
    thread_local Fractions fractions;
    if (!fractions.read(text, number.value)) {
        // A failed read, of either sign, becomes +infinity, which fraction_in_range refuses.
        number.value = HUGE_VAL;
    }
    return number;
}

// value is written even when the check fails; callers store it first, and a false result fails the
// whole line.
bool in_range(const Number& number, int64_t least, int64_t most, int64_t& value) {
    value = number.integer;
    return number.whole && value >= least && value <= most;
}

bool fraction_in_range(const Number& number, double least, double most, double& value) {
    value = number.whole ? static_cast<double>(number.integer) : number.value;
    return std::isfinite(value) && value >= least && value <= most;
}

// The parser's events, written into the run as they come. Depth 1 is the
// record, 2 a list in it, 3 a factory-bad entry; the value of a key it does
// not know is passed over whole.
class RecordHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RecordHandler> {
  public:
    // Clears each key a record may omit, so storage reused from an earlier line never keeps its
    // values. The six required keys are left as they are: the line fails unless each is set, and a
    // null exit_code counts as set.
    explicit RecordHandler(RunRecord& run) : run_(run) {
        run_.serial.reset();
        run_.build.reset();
        run_.fw_revision.reset();
        run_.model.reset();
        run_.options.clear();
        run_.stage.reset();
        run_.errors.clear();
        run_.fail_record.reset();
        run_.run_dir.clear();
        run_.factory_bad.clear();
    }

    bool complete() const {
        return ended_ && (seen_ & REQUIRED) == REQUIRED;
    }

    // A value the handler has no use for is accepted only inside a skipped container, under an
    // unknown record key, or under an unknown entry key; elsewhere, such as a boolean for drive or
    // inside options, it ends the parse.
    bool Default() {
        return skipping() || (depth_ == 1 && field_ == Field::unknown) ||
               (depth_ == 3 && entry_field_ == EntryField::unknown);
    }
    bool Bool(bool) {
        return Default();
    }
    bool Null() {
        if (skipping()) {
            return true;
        }
        if (depth_ == 1) {
            return null_field();
        }
        return Default();
    }
    bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
        return number(number_of(std::string_view(text, size)));
    }
    bool number(const Number& number) {
        if (skipping()) {
            return true;
        }
        if (depth_ == 1) {
            return number_field(number);
        }
        if (depth_ == 3) {
            return entry_number(number);
        }
        return false;
    }
    bool String(const char* text, rapidjson::SizeType size, bool) {
        if (skipping()) {
            return true;
        }
        const std::string_view value(text, size);
        if (depth_ == 1) {
            return text_field(value);
        }
        if (depth_ == 2 && (field_ == Field::options || field_ == Field::errors)) {
            (field_ == Field::options ? run_.options : run_.errors).emplace_back(value);
            return true;
        }
        if (depth_ == 3 && entry_field_ == EntryField::chip) {
            const auto chip = chip_from_name(value);
            // An unknown chip name still stores a value but returns false, ending the parse.
            entry_.chip = chip.value_or(Chip::low);
            return mark_entry(chip.has_value());
        }
        return Default();
    }
    bool Key(const char* text, rapidjson::SizeType size, bool) {
        if (skipping()) {
            return true;
        }
        if (depth_ == 1) {
            field_ = field_named(std::string_view(text, size));
        } else if (depth_ == 3) {
            entry_field_ = entry_field_named(std::string_view(text, size));
        }
        return true;
    }
    bool StartObject() {
        return open(true);
    }
    bool EndObject(rapidjson::SizeType) {
        return close();
    }
    bool StartArray() {
        return open(false);
    }
    bool EndArray(rapidjson::SizeType) {
        return close();
    }

  private:
    bool skipping() const {
        return skip_from_ != 0;
    }

    void mark(Field field) {
        seen_ |= 1U << static_cast<unsigned>(field);
    }

    bool mark_entry(bool valid) {
        entry_seen_ |= 1U << static_cast<unsigned>(entry_field_);
        return valid;
    }

    bool open(bool object) {
        // Depth is counted even while skipping, so close() can find where the skip began; any
        // container deeper than MOST_DEPTH fails, skipped or not.
        if (++depth_ > MOST_DEPTH) {
            return false;
        }
        if (skipping()) {
            return true;
        }
        // A container under an unknown record key opens at depth 2, under an unknown entry key at
        // depth 4; skip_from_ holds that depth until its close.
        const bool unknown_value =
            (depth_ == 2 && field_ == Field::unknown) || (depth_ == 4 && entry_field_ == EntryField::unknown);
        if (unknown_value) {
            skip_from_ = depth_;
            return true;
        }
        // Depth 1 must be the record object, depth 2 an array under options, errors or
        // factory_bad, and depth 3 an object in factory_bad, which starts a fresh entry; anything
        // deeper that is not skipped, such as a list of lists, fails.
        switch (depth_) {
            case 1:
                return object;
            case 2:
                return !object && list_field();
            case 3:
                entry_ = {};
                entry_seen_ = 0;
                entry_field_ = EntryField::unknown;
                return object && field_ == Field::factory_bad;
            default:
                return false;
        }
    }

    bool close() {
        // The skip ends before close_container runs, so the skipped container's own close reaches
        // it at depth 2 or 4, where it just returns true.
        if (skip_from_ == depth_) {
            skip_from_ = 0;
        }
        const bool valid = skipping() || close_container();
        --depth_;
        return valid;
    }

    bool close_container() {
        if (depth_ == 1) {
            ended_ = true;
        } else if (depth_ == 3) {
            // An entry lacking any of its four keys fails the whole line instead of being dropped.
            if ((entry_seen_ & ENTRY_COMPLETE) != ENTRY_COMPLETE) {
                return false;
            }
            run_.factory_bad.push_back(entry_);
        }
        return true;
    }

    // Clearing as each list opens means a repeated key keeps only its last list; a list under any
    // other key fails.
    bool list_field() {
        switch (field_) {
            case Field::options:
                run_.options.clear();
                break;
            case Field::errors:
                run_.errors.clear();
                break;
            case Field::factory_bad:
                run_.factory_bad.clear();
                break;
            default:
                return false;
        }
        mark(field_);
        return true;
    }

    bool null_field() {
        switch (field_) {
            case Field::serial:
                run_.serial.reset();
                return true;
            case Field::build:
                run_.build.reset();
                return true;
            case Field::fw_revision:
                run_.fw_revision.reset();
                return true;
            case Field::model:
                run_.model.reset();
                return true;
            case Field::exit_code:
                // A run whose station did not see it end has no exit code.
                run_.exit_code.reset();
                mark(field_);
                return true;
            case Field::stage:
                run_.stage.reset();
                return true;
            case Field::fail_record:
                run_.fail_record.reset();
                return true;
            case Field::options:
                run_.options.clear();
                return true;
            case Field::errors:
                run_.errors.clear();
                return true;
            case Field::run_dir:
                run_.run_dir.clear();
                return true;
            case Field::factory_bad:
                run_.factory_bad.clear();
                return true;
            case Field::unknown:
                return true;
            default:
                return false;
        }
    }

    // The value is stored and the key marked even when out of range; the false result then fails
    // the line.
    bool number_field(const Number& number) {
        int64_t whole = 0;
        bool valid = false;
        switch (field_) {
            case Field::drive:
                valid = in_range(number, 0, MOST_DRIVE_NUMBER, whole);
                run_.drive = static_cast<int>(whole);
                break;
            case Field::exit_code:
                valid = in_range(number, INT32_MIN, INT32_MAX, whole);
                run_.exit_code = static_cast<int>(whole);
                break;
            case Field::seconds:
                valid = fraction_in_range(number, 0, MOST_RUN_SECONDS, run_.seconds);
                break;
            case Field::unknown:
                return true;
            default:
                return false;
        }
        mark(field_);
        return valid;
    }

    bool text_field(std::string_view text) {
        switch (field_) {
            case Field::serial:
                run_.serial.emplace(text);
                return true;
            case Field::build:
                run_.build.emplace(text);
                return true;
            case Field::fw_revision:
                run_.fw_revision.emplace(text);
                return true;
            case Field::model:
                run_.model.emplace(text);
                return true;
            case Field::fail_record:
                run_.fail_record.emplace(text);
                return true;
            case Field::run_dir:
                run_.run_dir.assign(text);
                return true;
            case Field::stage:
                run_.stage.emplace(text);
                return is_stage_name(text);
            case Field::start:
            case Field::end:
                (field_ == Field::start ? run_.start : run_.end).assign(text);
                // Marked whatever the text; the line fails unless utc_seconds can read it.
                mark(field_);
                return utc_seconds(text).has_value();
            case Field::result: {
                const auto outcome = outcome_from_name(text);
                // An unknown result name stores failed but returns false, so the line is refused.
                run_.result = outcome.value_or(Outcome::failed);
                mark(field_);
                return outcome.has_value();
            }
            case Field::unknown:
                return true;
            default:
                return false;
        }
    }

    // bank runs to BANK_POSITIONS - 1, blocks may equal BLOCKS_PER_CHIP, and percent is 0 to 100
    // inclusive, so 0.15 passes and 100.5 fails; a refused value still sets its bit.
    bool entry_number(const Number& number) {
        int64_t whole = 0;
        bool valid = false;
        switch (entry_field_) {
            case EntryField::bank:
                valid = in_range(number, 0, BANK_POSITIONS - 1, whole);
                entry_.bank = static_cast<unsigned>(whole);
                return mark_entry(valid);
            case EntryField::blocks:
                valid = in_range(number, 0, BLOCKS_PER_CHIP, whole);
                entry_.blocks = static_cast<unsigned>(whole);
                return mark_entry(valid);
            case EntryField::percent:
                return mark_entry(fraction_in_range(number, 0, 100, entry_.percent));
            case EntryField::unknown:
                return true;
            default:
                return false;
        }
    }

    RunRecord& run_;
    int depth_ = 0;
    int skip_from_ = 0;
    bool ended_ = false;
    unsigned seen_ = 0;
    // The last key read at depth 1, kept through its value and through each item of a list value.
    Field field_ = Field::unknown;
    FactoryBad entry_;
    unsigned entry_seen_ = 0;
    EntryField entry_field_ = EntryField::unknown;
};

// The texts are decoded where they stand, in the caller's copy of the line;
// numbers come as their text, read to the nearest double whatever their
// digits.
constexpr unsigned PARSE_FLAGS = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

// The handler clears run's optional parts at once, so run holds partial values after a false
// return. Tell counts the characters read before the zero byte that stopped the stream.
bool parse_run_record_in_place(char* text, size_t size, RunRecord& run) {
    RecordHandler handler(run);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text);
    const bool parsed = !reader.Parse<PARSE_FLAGS>(stream, handler).IsError();
    // A zero byte inside the line ends the parser's text early.
    return parsed && stream.Tell() == size && handler.complete();
}

// Parses a copy padded with READ_AHEAD_BYTES + 1 zero bytes: the first ends the text, the rest
// keep the parser's reading ahead inside the copy, and the caller's line stays untouched.
std::optional<RunRecord> parse_run_record(std::string_view line) {
    std::string padded(line);
    padded.append(READ_AHEAD_BYTES + 1, '\0');
    RunRecord run;
    if (!parse_run_record_in_place(padded.data(), line.size(), run)) {
        return std::nullopt;
    }
    return run;
}

}  // namespace run_record
