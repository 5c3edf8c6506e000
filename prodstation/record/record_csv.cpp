#include "record_csv.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace run_record {

namespace {

constexpr std::string_view FORMULA_STARTS = "=+-@\t\r";

// The characters for which a field is quoted, as a table: every byte of
// every text is looked up.
constexpr std::array<bool, 256> QUOTED_IF_HELD = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(",;\"\r\n\t")) {
        table[c] = true;
    }
    return table;
}();

bool needs_quotes(std::string_view text) {
    for (char c : text) {
        if (QUOTED_IF_HELD[static_cast<unsigned char>(c)]) {
            return true;
        }
    }
    return false;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

size_t digits_from(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && is_digit(text[end])) {
        ++end;
    }
    return end - at;
}

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point: what a spreadsheet reads as a number and nothing else.
bool plain_number(std::string_view text) {
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    const size_t whole = digits_from(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits_from(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0) {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const size_t exponent = digits_from(text, at);
        if (exponent == 0) {
            return false;
        }
        at += exponent;
    }
    return at == text.size();
}

bool starts_formula(std::string_view text) {
    return !text.empty() && FORMULA_STARTS.find(text[0]) != std::string_view::npos && !plain_number(text);
}

void append_text(std::string_view text, std::string& out) {
    const bool quoted = needs_quotes(text);
    if (quoted) {
        out += '"';
    }
    if (starts_formula(text)) {
        out += '\'';
    }
    if (!quoted) {
        out += text;
        return;
    }
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

// The shortest text of a double costs hundreds of instructions, and a
// results file repeats few values (the shares of a chip's blocks, the run
// times): each thread keeps the texts it made, one per slot of a table.
class NumberTexts {
  public:
    std::string_view text(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Slot& slot = slots_[(bits ^ bits >> 29) * 0x9E3779B97F4A7C15ULL >> (64 - SLOT_BITS)];
        if (slot.size == 0 || slot.bits != bits) {
            const auto result = std::to_chars(slot.text, slot.text + sizeof slot.text, value);
            slot.size = static_cast<uint8_t>(result.ptr - slot.text);
            slot.bits = bits;
        }
        return {slot.text, slot.size};
    }

  private:
    static constexpr unsigned SLOT_BITS = 12;
    struct Slot {
        uint64_t bits = 0;
        uint8_t size = 0;  // none yet
        char text[32];     // the longest shortest text of a double has 24 characters
    };
    std::array<Slot, size_t{1} << SLOT_BITS> slots_{};
};

void append_number(double value, std::string& out) {
    thread_local NumberTexts texts;
    out += texts.text(value);
}

void append_number(int value, std::string& out) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

std::string_view text_or_empty(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

std::string joined(const std::vector<std::string>& items, char separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += items[i];
    }
    return text;
}

// Text fields, each after a comma.
void append_texts(std::initializer_list<std::string_view> texts, std::string& out) {
    for (std::string_view text : texts) {
        out += ',';
        append_text(text, out);
    }
}

// "0L:12:0.15", each entry made in one piece: a space, the bank and its two
// characters in the first half, the blocks and a colon in the second.
void append_factory_bad(const std::vector<FactoryBad>& list, std::string& out) {
    constexpr size_t HALF = 16;
    for (size_t i = 0; i < list.size(); ++i) {
        char entry[2 * HALF];
        char* end = entry;
        if (i > 0) {
            *end++ = ' ';
        }
        end = std::to_chars(end, entry + HALF - 2, list[i].bank).ptr;
        *end++ = list[i].chip == Chip::low ? 'L' : 'H';
        *end++ = ':';
        end = std::to_chars(end, entry + 2 * HALF - 1, list[i].blocks).ptr;
        *end++ = ':';
        out.append(entry, end);
        append_number(list[i].percent, out);
    }
}

}  // namespace

const std::string& csv_header() {
    static const std::string HEADER =
        "drive,serial,build,fw_revision,model,options,start,end,seconds,exit_code,result,stage,errors,"
        "fail_record,run_dir,factory_bad\r\n";
    return HEADER;
}

void append_csv_row(const RunRecord& run, std::string& out) {
    append_number(run.drive, out);
    append_texts({text_or_empty(run.serial), text_or_empty(run.build), text_or_empty(run.fw_revision),
                  text_or_empty(run.model), joined(run.options, ' '), run.start, run.end},
                 out);
    out += ',';
    append_number(run.seconds, out);
    out += ',';
    if (run.exit_code) {
        append_number(*run.exit_code, out);
    }
    append_texts({outcome_name(run.result), text_or_empty(run.stage), joined(run.errors, '\n'),
                  text_or_empty(run.fail_record), run.run_dir},
                 out);
    out += ',';
    append_factory_bad(run.factory_bad, out);
    out += "\r\n";
}

std::string csv_text(std::string_view text) {
    std::string field;
    append_text(text, field);
    return field;
}

}  // namespace run_record
