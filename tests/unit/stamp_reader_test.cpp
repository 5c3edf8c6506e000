#include "host_actions/stamp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec/random.h"
#include "host_main/factory_commands.h"
#include "host_main/station_log.h"
#include "host_mass_production/serial_number.h"
#include "images/identity.h"
#include "little_endian.h"
#include "support/bad_block_fixture.h"
#include "support/captured_exit.h"
#include "support/doubles/fixed_entropy.h"

namespace {

constexpr uint32_t STAMP_PAGE = 4;

// A stamp page as the download writes it: the record, then 0xFF.
std::vector<uint8_t> stamp_page(const std::string& serial, uint32_t magic = 0xC0C2E003) {
    std::vector<uint8_t> page(2048, 0xFF);
    std::fill(page.begin(), page.begin() + 1500, 0);
    store_le32(page.data(), magic);
    std::memcpy(page.data() + 180, serial.data(), std::min<size_t>(serial.size(), 20));
    return page;
}

class StampReader : public BadBlockTest {
  protected:
    uint8_t copy[2048];

    void SetUp() override {
        BadBlockTest::SetUp();
        std::memset(copy, 0xEE, sizeof copy);
    }
    std::vector<uint32_t> banks_read() const {
        std::vector<uint32_t> banks;
        for (const BadBlockDriveCommand& c : drive.flash_ops(FOP_READ)) {
            EXPECT_EQ(c[WORD_ROW_LOW], STAMP_PAGE);
            EXPECT_EQ(c[WORD_BYTE_COUNT], 2048u);
            banks.push_back(c[WORD_BANK]);
        }
        return banks;
    }
    std::vector<uint32_t> controller_configs() const {
        std::vector<uint32_t> configs;
        for (const BadBlockDriveCommand& c : drive.commands) {
            if (c[WORD_OPCODE] == CMD_RESET_FLASH_CTRL) {
                configs.push_back(c[WORD_CTRL_CONFIG]);
            }
        }
        return configs;
    }
};

TEST_F(StampReader, FirstCleanStampIsTakenBetweenABigEccAndANormalControllerReset) {
    struct Stored {
        std::vector<uint8_t> page;
        uint8_t status;
    };
    const std::vector<uint8_t> ALL_BANKS = {0, 1, 2, 3, 8, 9, 10, 11};
    const struct {
        const char* what;
        std::map<uint32_t, Stored> pages;  // by bank; absent pages read blank
        const char* printed;
        StampRead found;
        int copied_from;  // bank whose page is copied, -1 for none
        std::vector<uint32_t> banks_read;
    } cases[] = {
        {"blank then valid",
         {{1, {stamp_page("FROM BANK 1"), 0}}, {2, {stamp_page("FROM BANK 2"), 0}}},
         "bank 0=A0\t\n",
         StampRead::stamp,
         1,
         {0, 1}},
        {"corrupted, blank, valid",
         {{0, {stamp_page("CORRUPTED"), 0x02}}, {2, {stamp_page("FROM BANK 2"), 0}}},
         "ERROR: stamp is corrupted in bank 0=A0\t\nbank 1=B0\t\n",
         StampRead::stamp,
         2,
         {0, 1, 2}},
        // Data where the stamp belongs that is no stamp: another bank's may
        // still be one.
        {"clean without the magic, then valid",
         {{0, {stamp_page("NOT A STAMP", 0x12345678), 0}}, {1, {stamp_page("FROM BANK 1"), 0}}},
         "ERROR: stamp is corrupted in bank 0=A0\t\n",
         StampRead::stamp,
         1,
         {0, 1}},
        {"clean without the magic, the rest blank",
         {{0, {stamp_page("NOT A STAMP", 0x12345678), 0}}},
         "ERROR: stamp is corrupted in bank 0=A0\t\nbank 1=B0\t\nbank 2=C0\t\nbank 3=D0\t\nbank 8=A2\t\n"
         "bank 9=B2\t\nbank 10=C2\t\nbank 11=D2\t\n",
         StampRead::unreadable,
         -1,
         {0, 1, 2, 3, 8, 9, 10, 11}},
        {"all blank",
         {},
         "bank 0=A0\t\nbank 1=B0\t\nbank 2=C0\t\nbank 3=D0\t\nbank 8=A2\t\nbank 9=B2\t\nbank 10=C2\t\n"
         "bank 11=D2\t\n",
         StampRead::blank,
         -1,
         {0, 1, 2, 3, 8, 9, 10, 11}},
        {"only corrupted stamps, the last with the magic",
         {{3, {stamp_page("CORRUPTED 3"), 0x80}}, {11, {stamp_page("CORRUPTED 11"), 0x02}}},
         "bank 0=A0\t\nbank 1=B0\t\nbank 2=C0\t\nERROR: stamp is corrupted in bank 3=D0\t\nbank 8=A2\t\n"
         "bank 9=B2\t\nbank 10=C2\t\nERROR: stamp is corrupted in bank 11=D2\t\n",
         StampRead::unreadable,
         11,
         {0, 1, 2, 3, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        drive.block_zero.clear();
        drive.commands.clear();
        for (const auto& [bank, stored] : c.pages) {
            drive.store_page(bank, STAMP_PAGE, stored.page, stored.status);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_stamp(copy), c.found) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
        const std::vector<uint8_t> expected_copy =
            c.copied_from < 0 ? std::vector<uint8_t>(2048, 0xFF) : c.pages.at(c.copied_from).page;
        EXPECT_EQ(std::memcmp(copy, expected_copy.data(), 1500), 0) << c.what;
        EXPECT_EQ(copy[1500], 0xEE) << c.what << ": only the record is copied";
        EXPECT_EQ(banks_read(), c.banks_read) << c.what;
        EXPECT_EQ(controller_configs(), (std::vector<uint32_t>{0xC1C02501, 0xC1C00501})) << c.what;
        EXPECT_EQ(drive.commands.front()[WORD_OPCODE], CMD_RESET_FLASH_CTRL) << c.what;
        EXPECT_EQ(drive.commands.back()[WORD_OPCODE], CMD_RESET_FLASH_CTRL) << c.what;
        EXPECT_STREQ(log_buffer, "") << c.what;
    }
}

TEST_F(StampReader, NothingIsAskedOfTheDriveBeforeTheModuleTestAcceptedIt) {
    work->initialized = 0;
    drive.store_page(0, STAMP_PAGE, stamp_page("ANY"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_stamp(copy), StampRead::blank);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: not initialized\n");
    EXPECT_TRUE(drive.commands.empty());
    EXPECT_EQ(copy[0], 0xEE);
}

// --- the run's serial number ------------------------------------------------

class DriveSerial : public StampReader {
  protected:
    void SetUp() override {
        StampReader::SetUp();
        fixed_entropy_set({0x5A, 0x17});
    }
    void TearDown() override {
        serial_number[0] = '\0';
        fixed_entropy_set({0});
        StampReader::TearDown();
    }
    std::string settled() {
        testing::internal::CaptureStdout();
        settle_serial_number();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(printed.ends_with(std::string("serial number = ") + serial_number + "\n")) << printed;
        return serial_number;
    }
};

bool is_made_up(const std::string& serial) {
    return serial.size() == 20 &&
           serial.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
}

// A path in the serial field is no serial: the drive has none, and gets
// one made up. A stamp that does not read, or whose serial is no text a
// person can read off a label, leaves the serial unreadable, for the run to
// find elsewhere or to end without.
TEST_F(DriveSerial, StoredSerialIsKeptWhenItIsReadableText) {
    enum Outcome { kept, made_up, unreadable };
    const struct {
        std::string stored;
        uint8_t status;
        Outcome outcome;
    } cases[] = {
        {"SN0123456789ABCDEFGH", 0, kept},
        {"C:\\work\\station_dir", 0, made_up},
        {"D:\\produced", 0, made_up},
        {"C:/not-a-backslash", 0, kept},
        {"E:\\another-letter", 0, kept},
        {"c:\\lower-case-letter", 0, kept},
        {"  LEADING BLANKS", 0, kept},
        {std::string("SHORT\0\x01\x02", 8), 0, kept},  // what follows the text's end is not read
        {"SN0123456789ABCDEFGH", 0x02, unreadable},    // a corrupted stamp
        {"", 0, unreadable},                           // the field all zero bytes
        {"      ", 0, unreadable},
        {"AB\x1b]0;TITLE\x07"
         "CD",
         0, unreadable},
        {"SN\r\nFAKE LINE", 0, unreadable},
        {"CAF\xC9", 0, unreadable},
        {"DEL\x7F", 0, unreadable},
    };
    for (const auto& c : cases) {
        const std::string shown = testing::PrintToString(c.stored);
        drive.store_page(0, STAMP_PAGE, stamp_page(c.stored), c.status);
        serial_number[0] = '\0';
        if (c.outcome == unreadable) {
            testing::internal::CaptureStdout();
            settle_serial_number();
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed.find("serial number"), std::string::npos) << shown << printed;
            EXPECT_EQ(serial_origin, SerialOrigin::unreadable) << shown;
            EXPECT_STREQ(serial_number, "") << shown;
            continue;
        }
        const std::string serial = settled();
        if (c.outcome == kept) {
            EXPECT_EQ(serial, c.stored.substr(0, c.stored.find('\0'))) << shown;
            EXPECT_EQ(serial_origin, SerialOrigin::stamp) << shown;
        } else {
            EXPECT_TRUE(is_made_up(serial)) << shown << " gave " << serial;
        }
    }
}

// Only a stamp that cannot be read ends the run, and only when nothing has
// given the serial since, before anything of the drive is erased.
TEST_F(DriveSerial, AnUnreadableSerialEndsTheRunUnlessGivenBack) {
    drive.store_page(0, STAMP_PAGE, stamp_page("SN0123456789ABCDEFGH"), 0x02);
    testing::internal::CaptureStdout();
    settle_serial_number();
    testing::internal::GetCapturedStdout();
    std::string printed;
    EXPECT_EXIT_CAPTURED(require_serial_number(), 1, printed);
    EXPECT_NE(printed.find("ERROR: the serial number of this drive cannot be read: give the one on its label "
                           "with S\nerror at src/host_mass_production/serial_number.cpp "),
              std::string::npos)
        << printed;
    serial_origin = SerialOrigin::journal;
    require_serial_number();
}

// A blank drive's stamp page holds no serial: the run makes one up.
TEST_F(DriveSerial, MadeUpCharacterIsALetterOrDigitChosenByTheStationsEntropy) {
    const struct {
        std::vector<uint8_t> bytes;  // one character's, repeated for the whole serial
        char expected;
    } cases[] = {
        {{0x00, 0}, 'A'},      {{0x00, 25}, 'Z'},
        {{0x00, 26}, 'A'},     {{0x00, 233}, 'Z'},  // the last byte that divides evenly among 26 letters
        {{0x00, 234, 7}, 'H'}, {{0x00, 255, 250, 1}, 'B'},
        {{0xFE, 3}, 'D'},  // any even byte chooses a letter
        {{0x01, 0}, '0'},      {{0x01, 9}, '9'},
        {{0x01, 17}, '7'},     {{0x01, 249}, '9'},     // the last byte that divides evenly among 10 digits
        {{0x01, 250, 4}, '4'}, {{0xFF, 255, 6}, '6'},  // any odd byte chooses a digit
    };
    for (const auto& c : cases) {
        fixed_entropy_set(c.bytes);
        serial_number[0] = '\0';
        EXPECT_EQ(settled(), std::string(20, c.expected)) << testing::PrintToString(c.bytes);
    }
}

TEST_F(DriveSerial, MadeUpSerialTakesItsCharactersInTheOrderOfTheBytes) {
    fixed_entropy_set({0x02, 12, 0x03, 1, 0x04, 234, 20, 0x05, 255, 8});
    EXPECT_EQ(settled(), "M1U8M1U8M1U8M1U8M1U8");
}

// The run's generator restarts from the calendar second with every command:
// two drives started in the same second must still get serials of their own.
TEST_F(DriveSerial, MadeUpSerialDoesNotFollowTheRunsGenerator) {
    random_init(1262300399);
    fixed_entropy_set({0x00, 3});
    const std::string first = settled();
    random_init(1262300399);
    serial_number[0] = '\0';
    fixed_entropy_set({0x01, 3});
    EXPECT_EQ(first, "DDDDDDDDDDDDDDDDDDDD");
    EXPECT_EQ(settled(), "33333333333333333333");
}

TEST_F(DriveSerial, NoSerialIsMadeUpWhenTheEntropySourceFails) {
    fixed_entropy_fail();
    std::string printed;
    EXPECT_EXIT_CAPTURED(settle_serial_number(), 1, printed);
    // The stamp was looked for on every bank first.
    EXPECT_NE(printed.find("bank 11=D2\t\nERROR: no random source for a serial number\n"
                           "error at src/host_mass_production/serial_number.cpp "),
              std::string::npos)
        << printed;
}

TEST_F(DriveSerial, SerialGivenForTheRunAsksNothingOfTheDrive) {
    std::strcpy(serial_number, "GIVEN");
    testing::internal::CaptureStdout();
    settle_serial_number();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(serial_number, "GIVEN");
    EXPECT_TRUE(drive.commands.empty());
}

}  // namespace
