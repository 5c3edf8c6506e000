#include "record_csv.h"

#include <charconv>
#include <optional>

namespace run_record {

namespace {

constexpr std::string_view FORMULA_STARTS = "=+-@\t\r";
constexpr std::string_view QUOTED_IF_HELD = ",;\"\r\n\t";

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
    const bool quoted = text.find_first_of(QUOTED_IF_HELD) != std::string_view::npos;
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

void append_optional(const std::optional<std::string>& text, std::string& out) {
    if (text) {
        append_text(*text, out);
    }
}

template <typename Number>
void append_number(Number value, std::string& out) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void append_joined(const std::vector<std::string>& items, char separator, std::string& out) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += items[i];
    }
    append_text(joined, out);
}

void append_factory_bad(const std::vector<FactoryBad>& list, std::string& out) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        append_number(list[i].bank, out);
        out += list[i].chip == Chip::low ? "L:" : "H:";
        append_number(list[i].blocks, out);
        out += ':';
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
    out += ',';
    append_optional(run.serial, out);
    out += ',';
    append_optional(run.build, out);
    out += ',';
    append_optional(run.fw_revision, out);
    out += ',';
    append_optional(run.model, out);
    out += ',';
    append_joined(run.options, ' ', out);
    out += ',';
    append_text(run.start, out);
    out += ',';
    append_text(run.end, out);
    out += ',';
    append_number(run.seconds, out);
    out += ',';
    append_number(run.exit_code, out);
    out += ',';
    append_text(outcome_name(run.result), out);
    out += ',';
    append_optional(run.stage, out);
    out += ',';
    append_joined(run.errors, '\n', out);
    out += ',';
    append_optional(run.fail_record, out);
    out += ',';
    append_text(run.run_dir, out);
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
