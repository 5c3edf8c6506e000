// The operator's keys at the live table, taken against what the tools'
// output has just changed: a key never acts on a question gone or a run
// ended since the focus was last set.
#include "operator_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using station::Desk;
using station::Port;
using station::Question;
using station::StationSettings;

constexpr char RUN_BEFORE[] = "runs/the run before";
const Question COUNT = {"? Flash BIST count =", ""};

struct Case {
    const char* what;
    bool running;
    std::optional<Question> question;
    std::string typed;
    int key;
    bool question_stays;
};

TEST(OperatorKeys, AKeyActsOnlyOnWhatThePortInFocusStillAsks) {
    const Case cases[] = {
        {"Enter at a count nothing was typed for", true, COUNT, "", '\r', true},
        {"Enter after the count's digits", true, COUNT, "12", '\r', false},
        {"Enter on a run that has just ended, without --repeat", false, std::nullopt, "", '\r', false},
        {"a digit for a question the tool no longer asks", true, std::nullopt, "", '5', false},
    };
    StationSettings settings;
    settings.runs_dir = (fs::temp_directory_path() / "station_operator_keys").string();
    settings.tool = settings.runs_dir + "/no-such-tool";
    fs::remove_all(settings.runs_dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Port> ports(1);
        Port& port = ports[0];
        port.drive = 1;
        port.started = true;
        port.run.running = c.running;
        port.run.run_dir = RUN_BEFORE;
        port.run.console.question = c.question;
        port.typed = c.typed;
        // The focus as the last poll left it, on the port that then asked.
        Desk desk{&ports, &settings, 0, false};

        station::take_key(&desk, c.key);
        EXPECT_EQ(port.run.run_dir, RUN_BEFORE) << "no new run started";
        EXPECT_EQ(port.run.console.question.has_value(), c.question_stays);
        EXPECT_EQ(port.typed, c.question_stays ? c.typed : "");
    }
    EXPECT_FALSE(fs::exists(settings.runs_dir));
}

}  // namespace
