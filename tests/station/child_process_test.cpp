// A tool the station started, followed to its end whatever the system did
// with it.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace {

// With SIGCHLD ignored the system reaps the tool itself, and no exit code is
// left to wait for: the run still ends, as one that did not produce.
TEST(ChildProcess, AToolReapedByTheSystemEndsAsNotProduced) {
    ::signal(SIGCHLD, SIG_IGN);
    station::ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.args = {"-c", "exit 0"};
    launch.directory = ".";
    station::ChildProcess child;
    std::string reason;
    const bool started = station::start_child(launch, &child, &reason);
    int exit_code = -1;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (started && !ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = station::child_ended(&child, &exit_code);
    }
    ::signal(SIGCHLD, SIG_DFL);
    ASSERT_TRUE(started) << reason;
    EXPECT_TRUE(ended);
    EXPECT_EQ(exit_code, 1);
}

}  // namespace
