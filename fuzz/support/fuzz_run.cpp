#include "support/fuzz_run.h"

#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_actions/bank_geometry.h"
#include "host_main/fatal_error.h"
#include "host_main/station_log.h"
#include "platform/memory.h"
#include "run_state/work_block.h"
#include "support/fuzz_disk.h"

namespace {

std::jmp_buf fatal_end;
bool in_run = false;

// Standard error is unbuffered: every progress line would be a system call.
void buffer_unless_terminal(FILE* stream) {
    if (::isatty(::fileno(stream)) == 0) {
        std::setvbuf(stream, nullptr, _IOFBF, BUFSIZ);
    }
}

// Zeroes what a step may have changed, a fifth of the block: the image
// staging is filled only by the firmware download, and no step touches the
// lists of a bank position the build leaves empty. Everything from
// `firmware_length` on is zeroed whole.
static_assert(offsetof(WorkBlock, firmware_length) ==
                  sizeof(WorkBlock::command) + sizeof(WorkBlock::initial_bb_list) +
                      sizeof(WorkBlock::runtime_bb_list) + BOOTLOADER_STAGING_BYTES + 2 * IMAGE_STAGING_BYTES,
              "a member before firmware_length that the reset does not know");
void reset_work_block() {
    std::memset(work->command, 0, sizeof work->command);
    for (uint32_t bank = 0; bank < BANK_POSITIONS; ++bank) {
        if (is_expected_bank(bank)) {
            std::memset(work->initial_bb_list[bank], 0, BB_LIST_BYTES);
            std::memset(work->runtime_bb_list[bank], 0, BB_LIST_BYTES);
        }
    }
    auto* const tail = reinterpret_cast<uint8_t*>(&work->firmware_length);
    std::memset(tail, 0, reinterpret_cast<uint8_t*>(work + 1) - tail);
}

}  // namespace

// The fuzzer sends the tool's console to the null device; a person who runs
// one input in a terminal still sees each line as it comes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    buffer_unless_terminal(stdout);
    buffer_unless_terminal(stderr);
    return 0;
}

// The tool's fatal tail, without the end of the process.
void fatal_error(const char* source_path, unsigned line) {
    std::printf("error at %s %u\n", source_path, line);
    std::fflush(nullptr);
    if (!in_run) {
        std::abort();
    }
    std::longjmp(fatal_end, 1);
}

void start_fuzz_run() {
    if (work == nullptr) {
        work = static_cast<WorkBlock*>(platform::pages_allocate(sizeof(WorkBlock)));
    }
    reset_work_block();
    work->drive = 3;
    work->initialized = 1;
    serve_at_data_window(nullptr, 0);
    clear_log_buffer();
}

bool run_to_fatal_end(void (*step)()) {
    in_run = true;
    // Nothing in `step`'s frames needs its destructors: the tool holds no
    // resources in automatic objects.
    if (setjmp(fatal_end) != 0) {
        in_run = false;
        return false;
    }
    step();
    in_run = false;
    return true;
}

int run_on_data_window(const uint8_t* data, size_t size, size_t largest, void (*step)()) {
    if (size > largest) {
        return -1;
    }
    start_fuzz_run();
    serve_at_data_window(data, size);
    run_to_fatal_end(step);
    return 0;
}
