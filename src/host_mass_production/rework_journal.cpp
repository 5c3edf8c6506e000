#include "host_mass_production/rework_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_actions/bad_block_lists.h"
#include "host_actions/bank_geometry.h"
#include "host_actions/runtime_bb_list.h"
#include "host_actions/too_many_bad_blocks.h"
#include "host_main/console.h"
#include "host_main/fatal_error.h"
#include "host_main/station_log.h"
#include "host_mass_production/rework_journal_format.h"
#include "host_mass_production/rework_journal_match.h"
#include "host_mass_production/serial_number.h"
#include "platform/environment.h"
#include "platform/library.h"
#include "platform/station_files.h"
#include "run_state/work_block.h"

namespace {

constexpr size_t PATH_CHARS = 4096;
constexpr char DIRECTORY_VARIABLE[] = "PRODTOOL_REWORK_JOURNAL_DIR";
constexpr char DEFAULT_DIRECTORY[] = "rework-journal";
constexpr char JOURNAL_SUFFIX[] = ".journal";
// Far more than the journal of 32 full banks takes.
constexpr long MAX_JOURNAL_BYTES = 4 << 20;

ReworkJournal candidate;
ReworkJournal taken;
ReworkJournal kept;
std::string taken_path;
std::string kept_path;

std::string journal_directory() {
    char path[PATH_CHARS];
    if (platform::environment_variable(DIRECTORY_VARIABLE, path, sizeof path) && path[0] != '\0') {
        return path;
    }
    if (!platform::program_file_path(path, sizeof path)) {
        return DEFAULT_DIRECTORY;
    }
    std::string directory = path;
    directory.erase(directory.rfind(platform::PATH_SEPARATOR) + 1);
    return directory + DEFAULT_DIRECTORY;
}

std::string journal_path(const std::string& name) {
    return journal_directory() + platform::PATH_SEPARATOR + name;
}

// A path as the console shows it: a file name in a shared folder is
// anybody's text, and no byte of it may steer the terminal.
std::string shown(const std::string& path) {
    std::string text = path;
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c < ' ' || c > '~'; }, '?');
    return text;
}

enum class JournalRead { read, gone, other_configuration, unreadable };

// A journal listed but gone when opened was removed by its own run, whose
// drive is produced: another port's run, or another station's.
JournalRead read_journal(const std::string& path, ReworkJournal* journal) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno == ENOENT ? JournalRead::gone : JournalRead::unreadable;
    }
    std::vector<char> text(MAX_JOURNAL_BYTES);
    const size_t length = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (length == text.size()) {
        return JournalRead::unreadable;
    }
    switch (parse_rework_journal(text.data(), length, journal)) {
        case JournalText::journal:
            return JournalRead::read;
        case JournalText::other_configuration:
            return JournalRead::other_configuration;
        default:
            return JournalRead::unreadable;
    }
}

bool is_journal_name(const char* name) {
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof JOURNAL_SUFFIX - 1;
    return length > suffix && std::strcmp(name + length - suffix, JOURNAL_SUFFIX) == 0;
}

// A journal named on the console, and what is said of it there.
struct Named {
    std::string path;
    std::string fault;
};

struct Search {
    const DriveState* drive;
    std::vector<std::string> unreadable;
    std::vector<Named> taken;          // belong to the drive
    std::vector<Named> could_be;       // cannot be told from the drive's
    std::vector<Named> contradicting;  // tell of the drive what the drive does not
    std::vector<Named> other_serial;   // the drive's, but for the serial its stamp holds
};

// The serial number the drive's label has: given with S, or read from the
// stamp. One the run made up tells nothing.
bool drive_serial_known() {
    return serial_origin == SerialOrigin::command_line || serial_origin == SerialOrigin::stamp;
}

std::string serial_text(const ReworkJournal& journal) {
    const char* serial = reinterpret_cast<const char*>(journal.serial);
    return std::string(serial, strnlen(serial, SERIAL_NUMBER_CHARS));
}

bool holds_serial(const ReworkJournal& journal) {
    return is_readable_serial(reinterpret_cast<const char*>(journal.serial), SERIAL_NUMBER_CHARS);
}

std::string shared_blocks_fault(const BadBlockEvidence& evidence) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "shares %u of its %u factory-bad blocks with this drive, but %u are not found and %u others "
        "are",
        evidence.shared, evidence.journal_blocks, evidence.missed, evidence.unexplained);
    return text;
}

// Without the drive's serial and with too few factory-bad blocks to tell, a
// journal is this drive's only if the drive shows an interrupted production:
// it holds data but no stamp, or it is blank as only the moment between the
// erase of block zero and the new initial lists leaves a drive.
bool could_be_the_drives(const ReworkJournal& journal, const DriveState& drive) {
    return serial_origin != SerialOrigin::stamp && (!drive.every_bank_blank || !journal.tables_written);
}

void judge_journal(const std::string& path, const ReworkJournal& journal, Search* search) {
    const BadBlockEvidence evidence =
        compare_bad_blocks(journal, work->initial_bb_list, *search->drive->known);
    const BadBlockVerdict blocks = judge_bad_blocks(evidence);
    const bool has_serial = holds_serial(journal);
    const std::string name = shown(path);
    if (drive_serial_known() && has_serial) {
        if (is_this_serial(journal.serial)) {
            if (blocks == BadBlockVerdict::other_drive) {
                search->contradicting.push_back(
                    {name, "holds this drive's serial number, but other factory-bad blocks"});
            } else {
                search->taken.push_back({name, "matches this drive"});
            }
            return;
        }
        if (blocks == BadBlockVerdict::same_drive && serial_origin == SerialOrigin::command_line) {
            search->taken.push_back({name, "matches this drive"});
        } else if (blocks == BadBlockVerdict::same_drive) {
            search->other_serial.push_back(
                {name,
                 "holds this drive's factory-bad blocks and the serial number " + serial_text(journal)});
        } else if (blocks == BadBlockVerdict::related) {
            search->contradicting.push_back({name, shared_blocks_fault(evidence)});
        }
        return;
    }
    switch (blocks) {
        case BadBlockVerdict::same_drive:
            search->taken.push_back({name, "matches this drive"});
            break;
        case BadBlockVerdict::related:
            search->contradicting.push_back({name, shared_blocks_fault(evidence)});
            break;
        case BadBlockVerdict::inconclusive:
            if (!drive_serial_known() && could_be_the_drives(journal, *search->drive)) {
                search->could_be.push_back({name, "could be this drive's"});
            }
            break;
        case BadBlockVerdict::other_drive:
            break;
    }
}

void consider_journal(const char* name, void* context) {
    if (!is_journal_name(name)) {
        return;
    }
    const std::string path = journal_path(name);
    auto* search = static_cast<Search*>(context);
    switch (read_journal(path, &candidate)) {
        case JournalRead::gone:
        case JournalRead::other_configuration:
            return;
        case JournalRead::unreadable:
            search->unreadable.push_back(shown(path));
            return;
        case JournalRead::read:
            break;
    }
    const size_t taken_before = search->taken.size();
    judge_journal(path, candidate, search);
    if (taken_before == 0 && search->taken.size() == 1) {
        taken = candidate;
        taken_path = path;
    }
}

// Names each journal with what is wrong with it, then ends the run.
[[noreturn]] void refuse_journals(std::vector<Named> journals, const char* error, const char* trail) {
    std::sort(journals.begin(), journals.end(),
              [](const Named& a, const Named& b) { return a.path < b.path; });
    for (const Named& journal : journals) {
        std::printf("rework journal %s %s\n", journal.path.c_str(), journal.fault.c_str());
    }
    set_error_colour();
    std::printf("ERROR: %s\n", error);
    restore_colour();
    put_to_log_buffer("%s", trail);
    station_log_flush();
    FATAL_ERROR();
}

std::vector<Named> with_fault(const std::vector<std::string>& paths, const char* fault) {
    std::vector<Named> journals;
    for (const std::string& path : paths) {
        journals.push_back({path, fault});
    }
    return journals;
}

// Every journal of the line is read before any is taken: one that cannot
// be read may be this drive's, the only copy of what an interrupted rework
// took from it. Journals of drives of other configurations, which share the
// line's folder, are left to their stations.
void search_journals(Search* search) {
    const std::string directory = journal_directory();
    if (!platform::list_directory(directory.c_str(), consider_journal, search)) {
        const std::string error = "rework journals in " + shown(directory) + " cannot be read";
        refuse_journals({}, error.c_str(), "Rework journals unreadable\n");
    }
    if (!search->unreadable.empty()) {
        refuse_journals(with_fault(search->unreadable, "cannot be read"),
                        "cannot tell whether a damaged rework journal belongs to this drive",
                        "Rework journal unreadable\n");
    }
    if (!search->contradicting.empty()) {
        refuse_journals(search->contradicting,
                        "a rework journal contradicts this drive: check it against the drive's label and "
                        "bad blocks",
                        "Rework journal contradicts drive\n");
    }
    if (!search->other_serial.empty()) {
        refuse_journals(
            search->other_serial,
            "the serial number in this drive's stamp is not its rework journal's: give the one on "
            "its label with S",
            "Rework journal serial differs\n");
    }
    if (search->taken.size() > 1 || (search->taken.empty() && !search->could_be.empty())) {
        std::vector<Named> journals = search->taken;
        journals.insert(journals.end(), search->could_be.begin(), search->could_be.end());
        refuse_journals(journals, "cannot tell which rework journal belongs to this drive",
                        "Rework journal ambiguous\n");
    }
}

// The journal's tables join the drive's: its runtime entries are added, a
// bank whose initial list the drive no longer tells gets the journal's, and
// one the drive tells keeps the factory-bad blocks of both.
void take_tables(const BankSelection& known) {
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (!is_expected_bank(bank)) {
            continue;
        }
        if (known[bank] == 0) {
            std::memcpy(work->initial_bb_list[bank], taken.initial_bb_list[bank], BB_LIST_BYTES);
            work->scan_list_found[bank] = 1;
        } else if (!join_initial_list(work->initial_bb_list[bank], taken.initial_bb_list[bank],
                                      taken.runtime_bb_list[bank])) {
            report_too_many_bad_blocks(bank);
            station_log_flush();
            FATAL_ERROR();
        }
        const uint8_t* list = taken.runtime_bb_list[bank];
        for (uint32_t i = 0; i < runtime_bb_count(list); ++i) {
            const RuntimeBbEntry entry = runtime_bb_entry(list, i);
            add_runtime_bad_block(bank, entry.chip_mask, entry.bb_type, entry.block);
        }
    }
}

// The serial the journal holds comes back, unless the operator gave one
// (said when it is not the journal's) or the journal holds none.
void take_serial(uint32_t drive_number) {
    const bool has_serial = holds_serial(taken);
    if (serial_origin == SerialOrigin::command_line || !has_serial) {
        if (serial_origin == SerialOrigin::command_line && has_serial && !is_this_serial(taken.serial)) {
            std::printf("rework journal %s holds the serial number %s: the one given is used\n",
                        shown(taken_path).c_str(), serial_text(taken).c_str());
        }
        std::printf("rework journal found: runtime bad blocks taken back\n");
        put_to_log_buffer("Rework journal found: runtime bad blocks taken back\n");
        return;
    }
    std::memcpy(serial_number, taken.serial, SERIAL_NUMBER_CHARS);
    serial_number[SERIAL_NUMBER_CHARS] = '\0';
    serial_origin = SerialOrigin::journal;
    std::printf("rework journal found: runtime bad blocks and serial number taken back\n");
    std::printf("serial number = %s\n", serial_number);
    put_to_log_buffer("Rework journal found: runtime bad blocks and serial number taken back\n");
    set_console_title(drive_number);
}

bool write_kept_journal() {
    const std::string text = format_rework_journal(kept);
    return platform::make_directory(journal_directory().c_str()) &&
           platform::replace_file_durably(kept_path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                          text.size());
}

}  // namespace

bool take_back_rework_journal(uint32_t drive_number, const DriveState& drive, bool* cell_test_owed) {
    Search search = {&drive, {}, {}, {}, {}, {}};
    taken_path.clear();
    search_journals(&search);
    if (search.taken.empty()) {
        return false;
    }
    take_tables(*drive.known);
    take_serial(drive_number);
    *cell_test_owed = taken.cell_test_owed;
    return true;
}

void keep_rework_journal(bool cell_test_owed) {
    std::memcpy(kept.serial, serial_number, SERIAL_NUMBER_CHARS);
    kept.cell_test_owed = cell_test_owed;
    kept.tables_written = false;
    std::memcpy(kept.initial_bb_list, work->initial_bb_list, sizeof kept.initial_bb_list);
    std::memcpy(kept.runtime_bb_list, work->runtime_bb_list, sizeof kept.runtime_bb_list);
    kept_path = journal_path(rework_journal_name(kept));
    if (!write_kept_journal()) {
        set_error_colour();
        std::printf("ERROR: cannot write a rework journal in %s\n", shown(journal_directory()).c_str());
        restore_colour();
        put_to_log_buffer("Cannot write rework journal\n");
        station_log_flush();
        FATAL_ERROR();
    }
    // The journal taken back is in the new one, which may have another name.
    if (!taken_path.empty() && taken_path != kept_path) {
        platform::remove_file_durably(taken_path.c_str());
    }
    taken_path.clear();
}

// Left as it was, the journal only stops more new drives without
// factory-bad blocks than it need: said, and the run goes on.
void note_rework_journal_tables_written() {
    if (kept_path.empty()) {
        return;
    }
    kept.tables_written = true;
    if (!write_kept_journal()) {
        set_error_colour();
        std::printf("WARNING: cannot note the written tables in the rework journal %s\n",
                    shown(kept_path).c_str());
        restore_colour();
    }
}

void discard_rework_journal() {
    if (kept_path.empty()) {
        return;
    }
    if (!platform::remove_file_durably(kept_path.c_str())) {
        set_error_colour();
        std::printf("WARNING: cannot remove the rework journal %s\n", shown(kept_path).c_str());
        restore_colour();
    }
    kept_path.clear();
}
