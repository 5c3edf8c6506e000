/*
 * Tests read_command_line and read_flash_test_count. A command line is a drive number followed by
 * at most six options chosen by their first character. The options fill a RunOptions and overwrite
 * the global firmware revision, serial and model texts. The fixture resets those texts to known
 * values before each test and passes arguments after a fixed program name. Bad input is checked in
 * child processes, which must print a message and the source position and exit with 1.
 */
#include "host_mass_production/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "images/identity.h"
#include "support/captured_exit.h"

namespace {

class CommandLine : public testing::Test {
  protected:
    // Each text starts from a known value so tests can see exactly which bytes a copy overwrites;
    // the serial starts all zero.
    void SetUp() override {
        std::strcpy(fw_revision, "1916");
        std::memset(serial_number, 0, sizeof serial_number);
        std::memset(model_number, 0, sizeof model_number);
        std::strcpy(model_number, "MARDUVEN SKELDRIN-SATA");
    }

    // Arguments are taken by value, so their c_str pointers stay valid for the whole call.
    static void read(std::vector<std::string> arguments, RunOptions* options) {
        std::vector<const char*> argv{"prodtool"};
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        read_command_line(static_cast<int>(argv.size()), argv.data(), options);
    }
};

TEST_F(CommandLine, SevenOptionsAreTheMost) {
    RunOptions options{};
    testing::internal::CaptureStdout();
    // A drive number and six options, seven arguments in all, are accepted. F, S and M echo what
    // they set, while L, T and G print nothing.
    read({"3", "L", "T", "F1", "S2", "M3", "Gy"}, &options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Firmware revision = 1\nSerial number = 2\nModel number = 3\n");
    EXPECT_EQ(options.drive_number, 3u);
    EXPECT_EQ(options.fragmentation, 1);
}

TEST_F(CommandLine, OptionsTakeEffectByTheirFirstCharacter) {
    struct Case {
        std::vector<std::string> arguments;
        RunOptions expected;
    };
    // Fields in order: drive number, operator mode, timing test, BIST count and fragmentation.
    // read_command_line leaves -1 in the BIST count when no B option is given.
    const Case cases[] = {
        {{"0"}, {0, false, false, -1, 0}},
        {{"3x"}, {3, false, false, -1, 0}},
        {{" 12"}, {12, false, false, -1, 0}},
        {{"1", "Lx", "Tfoo"}, {1, true, true, -1, 0}},
        {{"1", "l", "t", "x"}, {1, false, false, -1, 0}},
        {{"1", "B"}, {1, false, false, 0, 0}},
        {{"1", "B7", "B12x"}, {1, false, false, 12, 0}},
        {{"1", "B100"}, {1, false, false, 100, 0}},
        {{"1", "B-0", "B+4"}, {1, false, false, 4, 0}},
        {{"4294967295"}, {4294967295u, false, false, -1, 0}},
        {{"0004294967295"}, {4294967295u, false, false, -1, 0}},
        {{"1", "Gy"}, {1, false, false, -1, 1}},
        {{"1", "GY"}, {1, false, false, -1, 1}},
        {{"1", "G"}, {1, false, false, -1, 0}},
        {{"1", "Gn"}, {1, false, false, -1, 0}},
        {{"1", "Gy", "Gx"}, {1, false, false, -1, 0}},
    };
    // Only a leading number is read: "3x" gives 3, " 12" skips the space, and "B12x" gives 12.
    // Lowercase l and t do nothing, a bare B means 0, the last B or G wins, and G sets 1 only for
    // y or Y.
    for (const Case& c : cases) {
        RunOptions options{};
        read(c.arguments, &options);
        EXPECT_EQ(options.drive_number, c.expected.drive_number);
        EXPECT_EQ(options.operator_mode, c.expected.operator_mode);
        EXPECT_EQ(options.timing_test, c.expected.timing_test);
        EXPECT_EQ(options.bist_count, c.expected.bist_count);
        EXPECT_EQ(options.fragmentation, c.expected.fragmentation);
    }
}

// A count of 0 to 100 is accepted and may carry a sign. Empty or non-numeric text reads as 0. A
// value below zero, above 100 or beyond 32 bits is refused.
TEST(FlashTestCount, ReadsWhatTheDriveSideTestCanRunAndRefusesTheRest) {
    const struct {
        const char* text;
        bool accepted;
        uint32_t count;
    } cases[] = {
        {"", true, 0},
        {"abc", true, 0},
        {" 7", true, 7},
        {"12x", true, 12},
        {"+3", true, 3},
        {"-0", true, 0},
        {"100", true, 100},
        {"0000100", true, 100},
        {"101", false, 0},
        {"-1", false, 0},
        {"-5", false, 0},
        {"4294967291", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // 12345 is never an expected result, so each accepted case proves the count was written,
        // even for empty text.
        uint32_t count = 12345;
        EXPECT_EQ(read_flash_test_count(c.text, &count), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
}

TEST_F(CommandLine, IdentityTextsAreCopiedOverTheDefaultsWithTheirTerminator) {
    RunOptions options{};
    testing::internal::CaptureStdout();
    read({"1", "F12", "SABC123", "MABC"}, &options);
    testing::internal::GetCapturedStdout();
    // F12 writes "12" and its terminator over "1916" and leaves the final 6. The literal is split
    // so \0 and 6 do not form one octal escape.
    EXPECT_EQ(std::memcmp(fw_revision,
                          "12\0"
                          "6",
                          4),
              0);
    EXPECT_STREQ(serial_number, "ABC123");
    // MABC overwrites the first four bytes of the default model, and the 18 bytes after them keep
    // the old text: 22 bytes compared in all.
    EXPECT_EQ(std::memcmp(model_number,
                          "ABC\0"
                          "UVEN SKELDRIN-SATA",
                          22),
              0);
}

TEST_F(CommandLine, TextsAtTheirLimitsAreAcceptedAndEmptyOnesStoredButASerial) {
    RunOptions options{};
    testing::internal::CaptureStdout();
    // 8, 20 and 40 characters are the longest texts accepted; one more character is refused in the
    // death test.
    read({"1", "F" + std::string(8, 'r'), "S" + std::string(20, 's'), "M" + std::string(40, 'm')}, &options);
    EXPECT_EQ(std::string(fw_revision), std::string(8, 'r'));
    EXPECT_EQ(std::string(serial_number), std::string(20, 's'));
    EXPECT_EQ(std::string(model_number), std::string(40, 'm'));
    // An empty F stores an empty text, a serial with a leading space is accepted, and the later S
    // replaces it.
    read({"1", "F", "S ABC", "S~!-_0"}, &options);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(fw_revision, "");
    EXPECT_STREQ(serial_number, "~!-_0") << "printable, the last one given";
}

using CommandLineDeathTest = CommandLine;

TEST_F(CommandLineDeathTest, BadArgumentsEndWithTheirMessageAndExitCodeOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string wrong_count =
        "ERROR: wrong number of arguments\nusage: prodtool drive-number [L] [T] [F<revision>] [S<serial>] "
        "[M<model>] [B<count>] [G<y|n>]\n";
    // The drive number refuses signs and empty text, although B accepts +4 and -0; too few or too
    // many arguments give the usage text.
    const Case cases[] = {
        {{}, wrong_count},
        {{"3", "L", "T", "F1", "S2", "M3", "B4", "Gy"}, wrong_count},
        {{"abc"}, "ERROR: invalid argument\n"},
        {{"", "L"}, "ERROR: invalid argument\n"},
        {{"4294967296"}, "ERROR: invalid argument\n"},
        {{"99999999999999999999999"}, "ERROR: invalid argument\n"},
        {{"-1"}, "ERROR: invalid argument\n"},
        {{"+1"}, "ERROR: invalid argument\n"},
        {{" -0"}, "ERROR: invalid argument\n"},
        {{"1", "B-5"}, "ERROR: invalid BIST count (0 to 100)\n"},
        {{"1", "B-1"}, "ERROR: invalid BIST count (0 to 100)\n"},
        {{"1", "L", "B101"}, "ERROR: invalid BIST count (0 to 100)\n"},
        {{"1", "B4294967291"}, "ERROR: invalid BIST count (0 to 100)\n"},
        {{"1", "B99999999999999999999999"}, "ERROR: invalid BIST count (0 to 100)\n"},
        {{"1", "F" + std::string(9, 'r')}, "ERROR: invalid firmware revision\n"},
        {{"1", "S" + std::string(21, 's')}, "ERROR: invalid serial number\n"},
        {{"1", "M" + std::string(41, 'm')}, "ERROR: invalid model number\n"},
        {{"1", "Fok", "S" + std::string(21, 's')}, "Firmware revision = ok\nERROR: invalid serial number\n"},
        // A serial is text a person reads off the drive's label.
        {{"1", "S"}, "ERROR: invalid serial number\n"},
        {{"1", "S    "}, "ERROR: invalid serial number\n"},
        {{"1", "SAB\tCD"}, "ERROR: invalid serial number\n"},
        {{"1", "SAB\r\nCD"}, "ERROR: invalid serial number\n"},
        {{"1", "SAB\x1b[2J"}, "ERROR: invalid serial number\n"},
        {{"1", "SCAF\xC3\xA9"}, "ERROR: invalid serial number\n"},
        {{"1", "SDEL\x7F"}, "ERROR: invalid serial number\n"},
        {{"1", "SGOOD", "S\x07"}, "Serial number = GOOD\nERROR: invalid serial number\n"},
    };
    for (const Case& c : cases) {
        std::string printed;
        // Each case runs in a child. Output from options handled before the failing one, such as
        // an echoed revision, comes first.
        EXPECT_EXIT_CAPTURED(
            {
                RunOptions options{};
                read(c.arguments, &options);
            },
            1, printed);
        // Regex metacharacters in the message, such as the usage text's brackets and bars, are
        // escaped so it matches literally, followed by the source file and a line number.
        const std::string message =
            std::regex_replace(c.message, std::regex(R"([()\[\]|.+*?^$\\{}])"), "\\$&");
        const std::regex expected(message + "error at src/host_mass_production/command_line\\.cpp [0-9]+\n");
        EXPECT_TRUE(std::regex_match(printed, expected)) << printed;
    }
}

}  // namespace
