/*
 * Tests module_test, the stage that resets the flash controller and every bank, reads each
 * position's flash ID and accepts or refuses the bank map it finds. The fixture attaches a
 * simulated drive populated with chosen banks and records every command block written at disk
 * position 0. It can also feed operator keys through standard input. Helpers rebuild the expected
 * console lines and the escaped trail a fail record carries. Refused maps are checked in child
 * processes against both the console and the station records.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host_main/factory_commands.h"
#include "host_mass_production/stages.h"
#include "little_endian.h"
#include "platform/memory.h"
#include "run_state/run_buffers.h"
#include "support/answering_drive.h"
#include "support/captured_exit.h"
#include "support/doubles/fake_clock.h"
#include "support/example_plugin.h"
#include "support/scratch_dir.h"
#include "support/station_records.h"
#include "support/work_block_fixture.h"

namespace {

// Bits 0 to 3 and 8 to 11 are set: the eight banks the build expects.
constexpr uint32_t REFERENCE_BANKS = 0x0F0F;

// One bank's ID line; `tab` is "\t" on the console and its JSON escape in a record.
std::string id_line(const char* name_format, uint32_t bank, const char* ids, const char* tab = "\t") {
    char name[16];
    // Bank 9 formats as "bank 09(B2)": letter 'A' + 9 % 4 and number 9 / 4. The same ID text then
    // follows both low: and high:.
    std::snprintf(name, sizeof name, name_format, bank, 'A' + bank % 4, bank / 4);
    return std::string(name) + " low:" + ids + tab + "high:" + ids;
}

constexpr const char* REFERENCE_IDS = " EC D7 D5 29 38";

// The console lines and the trail of a drive whose banks all answer with the
// reference part, for the banks in `bank_map`.
std::string console_of(uint32_t bank_map) {
    std::string text;
    // Lines follow bank order 0 to 31, one per set bit.
    for (uint32_t bank = 0; bank < 32; ++bank) {
        if ((bank_map >> bank) & 1) {
            text += id_line("bank %02u(%c%u)", bank, REFERENCE_IDS) + "\n";
        }
    }
    return text;
}

std::string trail_of(uint32_t bank_map) {
    // The trail uses a capital Bank and an escaped tab, and ends each bank with an escaped blank
    // line.
    std::string text;
    for (uint32_t bank = 0; bank < 32; ++bank) {
        if ((bank_map >> bank) & 1) {
            text += id_line("Bank %02u(%c%u)", bank, REFERENCE_IDS, "\\t") + "\\n\\n";
        }
    }
    return text;
}

class ModuleStage : public WorkBlockTest {
  protected:
    AnsweringDrive drive;
    std::vector<std::vector<uint8_t>> commands;
    std::string records;
    ScratchDir scratch;
    std::string answers_path = scratch.file("answers.txt");

    void SetUp() override {
        WorkBlockTest::SetUp();
        fake_clock_set_seconds(1262300399);
        records = load_example_plugin();
        current_stage = STAGE_MODULE_TEST;
        test_buffer = static_cast<uint8_t*>(platform::aligned_allocate(512));
        drive.populate(REFERENCE_BANKS, REFERENCE_CHIPS);
        drive.attach();
        auto answer = recording_disk.after_transfer;
        // Each write at position 0 is kept as a command block before the drive's own answer runs,
        // so the simulated drive still replies.
        recording_disk.after_transfer = [this, answer](DiskTransfer& transfer) {
            if (transfer.is_write && transfer.position == 0) {
                commands.push_back(transfer.data);
            }
            answer(transfer);
        };
    }
    void TearDown() override {
        station_log_finish();
        release_run_buffers();
        WorkBlockTest::TearDown();
    }
    // Standard input holds the operator's keys, as a station script gives them.
    void operator_types(const char* keys) {
        // The temporary stream is closed at the end of its statement, so the keys are on disk
        // before stdin is reopened onto them.
        std::ofstream(answers_path, std::ios::binary) << keys;
        if (std::freopen(answers_path.c_str(), "r", stdin) == nullptr) {
            std::abort();
        }
    }
};

TEST_F(ModuleStage, TheBuildsConfigurationIsAcceptedAfterResetsAndIdReadsOfAllPositions) {
    testing::internal::CaptureStdout();
    module_test(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initialize flash\n" + console_of(REFERENCE_BANKS));
    EXPECT_EQ(work->initialized, 1u);

    // Controller reset, 32 bank resets, then an ID read and a copy per position.
    ASSERT_EQ(commands.size(), 1 + 32 + 2 * 32u);
    EXPECT_EQ(load_le32(commands[0].data()), CMD_RESET_FLASH_CTRL);
    EXPECT_EQ(load_le32(commands[0].data() + 4 * WORD_CTRL_CONFIG), 0xC1C00501u);
    for (uint32_t bank = 0; bank < 32; ++bank) {
        // The ID read and copy for a bank sit at 33 and 34 plus twice the bank; the 32 bank resets
        // before them are not checked. An ID read is issued for all 32 positions, populated or
        // not.
        const uint8_t* read_id = commands[33 + 2 * bank].data();
        const uint32_t words[][2] = {{WORD_OPCODE, CMD_FLASH_OP},
                                     {WORD_SUB_OP, FOP_READ_ID},
                                     {WORD_BANK, bank},
                                     {WORD_OPTIONS, 0},
                                     {WORD_SDRAM_ADDR, 0xFFFFFFFF},
                                     {WORD_BYTE_COUNT, 16},
                                     {WORD_NAND_CMD, 0},
                                     {WORD_ROW_LOW, 0},
                                     {WORD_ROW_HIGH, 0},
                                     {WORD_WAIT_FLAG, 1},
                                     {WORD_BATCH_FLAG, 1}};
        for (const auto& [word, value] : words) {
            EXPECT_EQ(load_le32(read_id + 4 * word), value) << "bank " << bank << " word " << word;
        }
        // The copy's source and length match the ID read's SDRAM address and byte count, so its 16
        // bytes go to 0x40000000.
        const uint8_t* copy = commands[34 + 2 * bank].data();
        EXPECT_EQ(load_le32(copy + 4 * WORD_OPCODE), CMD_BUFFER_COPY);
        EXPECT_EQ(load_le32(copy + 4 * WORD_SUB_OP), 1u);
        EXPECT_EQ(load_le32(copy + 4 * WORD_COPY_SRC), 0xFFFFFFFFu);
        EXPECT_EQ(load_le32(copy + 4 * WORD_COPY_DST), 0x40000000u);
        EXPECT_EQ(load_le32(copy + 4 * WORD_COPY_LEN), 16u);
    }
}

TEST_F(ModuleStage, OperatorMayTakeADriveWithMoreFlash) {
    // Adding bank 4 gives 0F1F, above the build's map; in operator mode the stage asks before
    // going on.
    drive.populate(REFERENCE_BANKS | 0x10, REFERENCE_CHIPS);
    std::string printed;
    EXPECT_EXIT_CAPTURED(
        {
            operator_types("xY");
            module_test(true);
            std::fflush(stdout);
            std::_Exit(work->initialized == 1 ? 0 : 2);
        },
        0, printed);
    EXPECT_EQ(printed, "initialize flash\n" + console_of(REFERENCE_BANKS | 0x10) +
                           "bank_bmp = 0F1F\n"
                           "WARNING: Detected flash configuration is larger than intended. Proceed ?y\n");
    // No fail record is written while the stage goes on.
    EXPECT_FALSE(std::ifstream(records).good()) << "no record while the stage goes on";
}

using ModuleStageDeathTest = ModuleStage;

TEST_F(ModuleStageDeathTest, RefusedConfigurationsDeliverTheIdDumpAsFailRecord) {
    const std::string at = "error at src/host_mass_production/module_test.cpp ";
    const std::string must_be = "ERROR: bank configuration error (must be 0F0F)\n";
    const std::string larger = "WARNING: Detected flash configuration is larger than intended. Proceed ?n\n";
    const std::string wrong_maker_trail =
        "ERROR : Invalid flash maker code\\nCurrent Maker ID = 0098  Original Maker ID = 00EC\\n";
    struct Case {
        const char* what;
        uint32_t banks;
        int32_t wrong_maker_bank;  // -1: none
        bool operator_mode;
        std::string console;
        std::string record;
    };
    // In the wrong-maker case, bank 9's ID line with " ERROR " goes before bank 10's line, and the
    // trail gains the maker message and that line. Bank 9 then drops from the map, giving 0D0F,
    // which is refused even in operator mode.
    const Case cases[] = {
        {"one bank with a wrong maker", REFERENCE_BANKS, 9, true,
         console_of(0x0D0F).replace(console_of(0x0D0F).find("bank 10"), 0,
                                    id_line("bank %02u(%c%u)", 9, " 98 D7 D5 29 38") + " ERROR \n") +
             "bank_bmp = 0D0F\n" + must_be,
         trail_of(0x0D0F).replace(
             trail_of(0x0D0F).find("Bank 10"), 0,
             wrong_maker_trail + id_line("Bank %02u(%c%u)", 9, " 98 D7 D5 29 38", "\\t") + "\\n\\n") +
             "Bank configuration error (must be 0F0F)\\nCurrent configuration = 0D0F"},
        {"a missing bank", 0x0F0E, -1, false, console_of(0x0F0E) + "bank_bmp = 0F0E\n" + must_be,
         trail_of(0x0F0E) + "Bank configuration error (must be 0F0F)\\nCurrent configuration = 0F0E"},
        {"more flash without operator mode", 0x0F1F, -1, false,
         console_of(0x0F1F) + "bank_bmp = 0F1F\n" + must_be,
         trail_of(0x0F1F) + "Bank configuration error (must be 0F0F)\\nCurrent configuration = 0F1F"},
        {"more flash, operator declines", 0x0F1F, -1, true, console_of(0x0F1F) + "bank_bmp = 0F1F\n" + larger,
         trail_of(0x0F1F) +
             "Detected flash configuration is larger than intended.\\nCurrent configuration = 0F1F"},
        {"no flash at all", 0, -1, true, "bank_bmp = 0000\n" + must_be,
         "Bank configuration error (must be 0F0F)\\nCurrent configuration = 0000"},
    };
    for (const Case& c : cases) {
        // Each case starts without a records file and with a freshly populated drive.
        std::remove(records.c_str());
        drive.populate(c.banks, REFERENCE_CHIPS);
        if (c.wrong_maker_bank >= 0) {
            // Bank 9's first ID word becomes 0x9898, so both chips report maker 98 where EC is
            // expected.
            drive.ids[c.wrong_maker_bank][0] = 0x9898;
        }
        std::string printed;
        EXPECT_EXIT_CAPTURED(
            {
                operator_types("n");
                module_test(c.operator_mode);
            },
            1, printed);
        const std::string expected = "initialize flash\n" + c.console + at;
        EXPECT_EQ(printed.substr(0, expected.size()), expected) << c.what;
        // After the fixed text, only a line number and a newline may follow.
        EXPECT_TRUE(std::regex_match(printed.substr(expected.size()), std::regex("[0-9]+\n"))) << printed;
        // The records must hold one write record with the trail, then the finalize record.
        EXPECT_EQ(read_records(records),
                  (std::vector<std::string>{write_record(1, 4, c.record), FINALIZE_RECORD}))
            << c.what;
    }
}

}  // namespace
