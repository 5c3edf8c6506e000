#include "platform/station_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool replace(const fs::path& path, const std::string& text) {
    return platform::replace_file_durably(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                          text.size());
}

// Another process, or a hostile one, may hold any name beside the file: a
// link planted at the name this process would take first, another station's
// file at the next. The new contents go to a name of their own, made new,
// and into the file alone.
TEST(StationFiles, AFileIsReplacedThroughANameNoOneElseHolds) {
    const ScratchDir scratch;
    const fs::path file = scratch.path / "drive-1.journal";
    const fs::path target = scratch.path / "elsewhere";
    std::ofstream(target) << "not to be written\n";
    const unsigned long self = static_cast<unsigned long>(::getpid());
    fs::create_symlink(target, platform::fresh_name(file.c_str(), self, 0));
    std::ofstream(platform::fresh_name(file.c_str(), self, 1)) << "another station's\n";

    ASSERT_TRUE(replace(file, "journal\n"));
    EXPECT_EQ(contents(file), "journal\n");
    EXPECT_EQ(contents(target), "not to be written\n");
    EXPECT_EQ(contents(platform::fresh_name(file.c_str(), self, 1)), "another station's\n");
    EXPECT_FALSE(fs::exists(platform::fresh_name(file.c_str(), self, 2))) << "renamed into place";

    ASSERT_TRUE(replace(file, "journal again\n"));
    EXPECT_EQ(contents(file), "journal again\n");
}

// With every name this process could take held, nothing is written.
TEST(StationFiles, NoFreeNameWritesNothing) {
    const ScratchDir scratch;
    const fs::path file = scratch.path / "drive-1.journal";
    std::ofstream(file) << "as it was\n";
    for (unsigned attempt = 0; attempt < platform::FRESH_NAME_ATTEMPTS; ++attempt) {
        fs::create_symlink(scratch.path / "nowhere", platform::fresh_name(file.c_str(), ::getpid(), attempt));
    }
    EXPECT_FALSE(replace(file, "new\n"));
    EXPECT_EQ(contents(file), "as it was\n");
    EXPECT_FALSE(fs::exists(scratch.path / "nowhere"));
}

}  // namespace
