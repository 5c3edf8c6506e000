// The counts of one run and the time a real drive would take for them.
#include <algorithm>
#include <iterator>

#include "model/drive.h"

namespace sim {

namespace {

// Opcodes in CommandKind order, so index i is the opcode of kind i; OTHER_COMMAND has no entry.
constexpr uint32_t OPCODES[COMMAND_KINDS - 1] = {0x01, 0x02, 0x03, 0x04, 0x07, 0x08,
                                                 0x0B, 0x10, 0x11, 0x12, 0xF0};

// A bank page's bytes cross both chips' buses at once, half on each.
uint64_t bus_us(uint32_t bytes) {
    // An 8192-byte bank page moves 4096 bytes per chip at 40e6 bytes/s: 102.4 us, truncated to
    // 102.
    return static_cast<uint64_t>(bytes / 2 / NAND_BUS_BYTES_PER_SECOND * 1e6);
}

uint64_t busy_us(NandKind kind, uint32_t bytes) {
    switch (kind) {
        case NAND_PAGE_PROGRAM:
            return NAND_PROGRAM_US + bus_us(bytes);
        case NAND_PAGE_READ:
            return NAND_READ_US + bus_us(bytes);
        case NAND_BLOCK_ERASE:
            return NAND_ERASE_US;
        case NAND_BLANK_CHECK:
            return BLANK_CHECK_MS * 1000;
        default:
            // ID reads and bank resets land here: the reset time plus whatever bytes cross the
            // bus.
            return NAND_RESET_US + bus_us(bytes);
    }
}

}  // namespace

uint32_t command_kind(uint32_t opcode) {
    const uint32_t* kind = std::find(std::begin(OPCODES), std::end(OPCODES), opcode);
    // An opcode not in the table yields the end pointer, whose index is COMMAND_KINDS - 1,
    // OTHER_COMMAND.
    return static_cast<uint32_t>(kind - std::begin(OPCODES));
}

void count_transfer(Drive& drive) {
    PowerState& power = drive.power;
    // The first transfer of a power cycle starts a fresh RunCost, so time before it is never
    // counted as a wait.
    if (!power.run_counted) {
        drive.last_run = RunCost{};
        power.run_counted = true;
    } else if (power.now_ms > power.last_transfer_ms) {
        drive.last_run.waited_ms += power.now_ms - power.last_transfer_ms;
    }
    power.last_transfer_ms = power.now_ms;
    ++drive.last_run.transfers;
}

void count_command(Drive& drive, uint32_t opcode) {
    ++drive.last_run.commands[command_kind(opcode)];
}

void count_nand(Drive& drive, uint32_t bank, NandKind kind, uint32_t bytes) {
    ++drive.last_run.nand[kind];
    // Busy time piles up per bank until end_nand_batch folds it into the run.
    drive.power.batch_busy_us[bank] += busy_us(kind, bytes);
}

void end_nand_batch(Drive& drive) {
    uint64_t* busy = drive.power.batch_busy_us;
    // Banks run in parallel, so a batch costs its busiest bank: 900 us on one and 1500 us on
    // another adds 1500. Zeroing readies the next batch.
    drive.last_run.nand_busy_us += *std::max_element(busy, busy + BANK_POSITIONS);
    std::fill_n(busy, BANK_POSITIONS, 0);
}

ModeledTime modeled_time(const RunCost& cost) {
    ModeledTime time;
    // Only payload bytes count here; each command's round trip is in commands_s.
    time.link_s = static_cast<double>(cost.sectors_written + cost.sectors_read) * SECTOR /
                  SATA_PAYLOAD_BYTES_PER_SECOND;
    time.commands_s = static_cast<double>(cost.transfers * COMMAND_LATENCY_US) / 1e6;
    time.nand_s = static_cast<double>(cost.nand_busy_us) / 1e6;
    time.waits_s = static_cast<double>(cost.waited_ms) / 1e3;
    time.total_s = time.link_s + time.commands_s + time.nand_s + time.waits_s;
    return time;
}

}  // namespace sim
