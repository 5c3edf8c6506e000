/*
 * FailureCounts is fed one run at a time through take and keeps running counts, so nothing of a
 * run is stored beyond its reason label and one example text. Failed runs are counted per stage,
 * and both failures and station faults are filed under a reason label and under their drive port.
 * Each new label gets the next index in reasons_, and reason_of_label_ maps the label back to that
 * index. Once MOST_REASONS_KEPT labels exist, new labels are pooled in other_reasons_ under index
 * OTHER, and ports beyond MOST_PORTS are pooled under OTHER_PORTS. The three read-only views sort
 * these counts afterwards and fold their tails into one "other" group or row.
 */
#include "failures.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "yield.h"

namespace station_report {

namespace {

using run_record::Outcome;
using run_record::RunRecord;

// Searched for anywhere in the line, so any text before the prefix is dropped along with it.
constexpr std::string_view ERROR_PREFIX = "ERROR: ";
// Reason index that stands for the pooled reasons; no real index reaches it, since reasons_ stops
// growing at MOST_REASONS_KEPT.
constexpr size_t OTHER = SIZE_MAX;
// Above every drive number, so that it comes last.
constexpr int OTHER_PORTS = INT_MAX;

// The dot counts as a word character, so "1.5" or "blk_12.3" is one word and is masked as a single
// "#".
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Only the ASCII digits 0 to 9 count.
bool holds_digit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only these two spellings keep the following name; "BANK" does not.
bool is_bank(std::string_view word) {
    return word == "bank" || word == "Bank";
}

// Tabs, line ends and runs of spaces become one space; none at either end.
std::string collapse_spaces(std::string_view text) {
    // Leading whitespace is dropped because nothing is added while the result is still empty: "
    // a\t\tb \n" becomes "a b".
    std::string collapsed;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space) {
            collapsed += c;
        } else if (!collapsed.empty() && collapsed.back() != ' ') {
            collapsed += ' ';
        }
    }
    // A trailing whitespace run leaves one space at the end, which is removed here.
    if (!collapsed.empty() && collapsed.back() == ' ') {
        collapsed.pop_back();
    }
    return collapsed;
}

// A text of exactly MOST_REASON_CHARS is kept whole; a longer one is cut to 297 characters plus
// "...", which is 300 in all.
std::string shortened(std::string text) {
    if (text.size() > MOST_REASON_CHARS) {
        text.resize(MOST_REASON_CHARS - 3);
        text += "...";
    }
    return text;
}

// Only the first error line is used. It is cut to 1200 characters before the prefix is searched,
// so a prefix further in is not found. The result is collapsed and then shortened to at most 300
// characters.
std::string error_text(const RunRecord& run) {
    if (run.errors.empty()) {
        // Has no digit, so it survives masking and gives every failure without an error line the
        // same label.
        return "(no ERROR line)";
    }
    std::string_view line = run.errors.front();
    line = line.substr(0, 4 * MOST_REASON_CHARS);
    const size_t prefix = line.find(ERROR_PREFIX);
    if (prefix != std::string_view::npos) {
        line.remove_prefix(prefix + ERROR_PREFIX.size());
    }
    return shortened(collapse_spaces(line));
}

// The first non-empty example is kept. An empty one leaves the slot open for a later run, so the
// pooled group, always given "", never gets an example.
void count_in(FailureGroup& group, const std::string& example) {
    ++group.count;
    if (group.example.empty()) {
        group.example = example;
    }
}

}  // namespace

// Copies the text and replaces each word that holds a digit with "#": "block 1234 at 0x1f" becomes
// "block # at #". After "bank" or "Bank", the next name is copied unmasked up to the next space,
// not the next non-word character. So "bank 9=B2 failed" keeps "9=B2" whole, '=' included.
std::string mask_numbers(std::string_view text) {
    std::string masked;
    bool bank_follows = false;  // the last word was "bank"
    for (size_t i = 0; i < text.size();) {
        if (!is_word_char(text[i])) {
            // Only spaces keep the flag, so "bank: 3" masks the 3, while "bank   3" keeps it.
            bank_follows = bank_follows && text[i] == ' ';
            masked += text[i++];
            continue;
        }
        if (bank_follows) {
            // find gives npos when no space follows; min turns that into the end of the text.
            const size_t name_end = std::min(text.find(' ', i), text.size());
            masked += text.substr(i, name_end - i);
            i = name_end;
            bank_follows = false;
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_word_char(text[end])) {
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        masked += holds_digit(word) ? std::string_view("#") : word;
        bank_follows = is_bank(word);
        i = end;
    }
    return masked;
}

std::string failure_reason(const RunRecord& run) {
    return mask_numbers(error_text(run));
}

// Station faults get a "station fault: " prefix, so a fault and a failure with the same text are
// separate reasons. A label already known is counted under its index. A new label is added only
// while fewer than MOST_REASONS_KEPT exist; after that every new label goes to the pool and yields
// OTHER.
size_t FailureCounts::reason_index(const RunRecord& run) {
    const bool station_fault = run.result == Outcome::station_fault;
    const std::string label = (station_fault ? "station fault: " : "") + failure_reason(run);
    const auto known = reason_of_label_.find(label);
    const std::string example = error_text(run);
    if (known != reason_of_label_.end()) {
        count_in(reasons_[known->second].group, example);
        return known->second;
    }
    if (reasons_.size() >= MOST_REASONS_KEPT) {
        count_in(other_reasons_.group, "");
        return OTHER;
    }
    reason_of_label_.emplace(label, reasons_.size());
    // The count starts at 1 and the example is set here, instead of through count_in.
    reasons_.push_back({{label, 1, example}, station_fault});
    return reasons_.size() - 1;
}

// Only failed runs are counted in failed_ and per stage. Station faults reach only the reason and
// port counts.
void FailureCounts::take(const RunRecord& run) {
    if (run.result != Outcome::failed && run.result != Outcome::station_fault) {
        return;
    }
    if (run.result == Outcome::failed) {
        ++failed_;
        // An absent stage, and a stage name not in STAGE_NAMES, both land in no_stage_.
        const auto stage =
            std::find(run_record::STAGE_NAMES.begin(), run_record::STAGE_NAMES.end(), run.stage.value_or(""));
        count_in(stage == run_record::STAGE_NAMES.end()
                     ? no_stage_
                     : stages_[static_cast<size_t>(stage - run_record::STAGE_NAMES.begin())],
                 error_text(run));
    }
    const size_t reason = reason_index(run);
    // A port already present is always counted under itself. A new port is counted under itself
    // only while fewer than MOST_PORTS exist; after that all new ports share OTHER_PORTS. Once
    // that key exists, the map stays at MOST_PORTS or more entries.
    const bool kept = per_port_.size() < MOST_PORTS || per_port_.count(run.drive) > 0;
    // operator[] creates the port's map and the reason's zero count on first use.
    ++per_port_[kept ? run.drive : OTHER_PORTS][reason];
}

uint64_t FailureCounts::failed() const {
    return failed_;
}

std::vector<FailureGroup> FailureCounts::by_stage() const {
    std::vector<FailureGroup> groups;
    for (size_t i = 0; i < stages_.size(); ++i) {
        // The stage groups are default-built with empty labels, so the label comes from
        // STAGE_NAMES here.
        groups.push_back({run_record::STAGE_NAMES[i], stages_[i].count, stages_[i].example});
    }
    if (no_stage_.count > 0) {
        groups.push_back(no_stage_);
    }
    return groups;
}

// Lists only failure reasons, never station-fault ones. stable_sort keeps first-seen order among
// equal counts. Example: with most_shown 12, 15 reasons and 50 pooled runs, the last group reads
// "other reasons (over 3 kinds)" and counts 50 plus the three dropped groups. It says "over"
// because the pooled runs' kinds are not known.
std::vector<FailureGroup> FailureCounts::by_reason(size_t most_shown) const {
    std::vector<FailureGroup> groups;
    for (const Reason& reason : reasons_) {
        if (!reason.station_fault) {
            groups.push_back(reason.group);
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const FailureGroup& a, const FailureGroup& b) { return a.count > b.count; });
    size_t other_kinds = 0;
    uint64_t other_count = other_reasons_.group.count;
    for (size_t i = most_shown; i < groups.size(); ++i) {
        ++other_kinds;
        other_count += groups[i].count;
    }
    groups.resize(std::min(groups.size(), most_shown));
    if (other_count > 0) {
        // Reasons beyond those kept are of kinds not told apart.
        const std::string kinds =
            (other_reasons_.group.count > 0 ? "over " : "") + std::to_string(other_kinds);
        groups.push_back({"other reasons (" + kinds + " kinds)", other_count, ""});
    }
    return groups;
}

// Rows hold failure and station-fault reasons alike, sorted by count with ties in first-seen
// order. Reasons not shown map to row shown, the "other reasons" row, which exists only when some
// reason or pooled run falls into it.
PortReasonGrid FailureCounts::per_port_and_reason(size_t most_reasons) const {
    std::vector<size_t> order(reasons_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return reasons_[a].group.count > reasons_[b].group.count; });
    const size_t shown = std::min(order.size(), most_reasons);
    std::vector<size_t> row_of(reasons_.size(), shown);
    PortReasonGrid grid;
    for (size_t row = 0; row < shown; ++row) {
        row_of[order[row]] = row;
        grid.reasons.push_back(reasons_[order[row]].group.label);
    }
    const bool other_row = shown < order.size() || other_reasons_.group.count > 0;
    if (other_row) {
        grid.reasons.push_back("other reasons");
    }
    // One zeroed row per reason label and one column per port.
    grid.counts.assign(grid.reasons.size(), std::vector<uint64_t>(per_port_.size(), 0));
    size_t column = 0;
    // std::map gives ports in ascending order, so OTHER_PORTS (INT_MAX) is the last column.
    for (const auto& [port, counts] : per_port_) {
        grid.ports.push_back(port == OTHER_PORTS ? "other ports" : std::to_string(port));
        for (const auto& [reason, count] : counts) {
            // Cells add up, because several reasons can fold into the other row.
            grid.counts[reason == OTHER ? shown : row_of[reason]][column] += count;
        }
        ++column;
    }
    return grid;
}

}  // namespace station_report
