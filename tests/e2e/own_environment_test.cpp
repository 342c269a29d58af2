// What Setup leaves outside its own folders: no Setup starts a session bus
// when none is set (the libraries would autolaunch one that outlives the
// run), and a root run for a user (sudo -E hands on the user's HOME and XDG
// folders) writes nothing into that user's home.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "e2e/scenario.h"
#include "support/local_user.h"
#include "support/marked_processes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Every path below folder, relative to it, in order.
std::vector<std::string> contents(const fs::path& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        paths.push_back(fs::relative(entry.path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class OwnEnvironment : public Scenario {
  protected:
    void SetUp() override {
        Scenario::SetUp();
        // As on an X display without a session (ssh -X, a bare X server, CI).
        // Each test runs in a process of its own.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Starts Setup, lets its window show and closes it as a user does.
    void startAndClose() {
        ASSERT_TRUE(serve());
        ASSERT_TRUE(startSetup());
        ASSERT_TRUE(user->pressClose());
        const auto box = user->waitForBox(kStepLimit);
        ASSERT_TRUE(box) << "no cancel question";
        ASSERT_TRUE(desktop.click(*box, skin::kBoxFirstButton));  // Yes
        EXPECT_EQ(user->process().wait(kStepLimit), 0);
    }

    // What Setup printed ("debug"): the lines from before the log file is
    // opened in the work folder too.
    std::string setupOutput() const { return fileText(folder() / "user" / "setup.out"); }

    // Session buses (or their launchers) started by the scenario's Setups.
    std::vector<std::string> sessionBuses() const {
        std::vector<std::string> buses;
        for (const pid_t pid : testsupport::markedProcesses(folder().string())) {
            const std::string command = testsupport::commandLineOf(pid);
            if (command.find("dbus-") != std::string::npos) buses.push_back(command);
        }
        return buses;
    }
};

TEST_F(OwnEnvironment, NoSetupStartsASessionBus) {
    ASSERT_NO_FATAL_FAILURE(startAndClose());
    EXPECT_THAT(sessionBuses(), testing::IsEmpty());
    EXPECT_THAT(setupOutput(),
                HasSubstr(" No session bus: DBUS_SESSION_BUS_ADDRESS=disabled:, D-Bus features "
                          "do without\n"));
}

TEST_F(OwnEnvironment, ARootRunForAUserLeavesNothingInTheirHome) {
    std::string whyNot;
    const auto someone = testsupport::localUser(whyNot);
    if (!someone) GTEST_SKIP() << whyNot;
    // The user's home as they have it: their settings and runtime folders.
    const fs::path home = folder() / "their-home";
    for (const char* sub : {".config", ".cache", ".local/share", ".local/state", "run"})
        fs::create_directories(home / sub);
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(::chown(entry.path().c_str(), someone->uid, someone->gid), 0);
    ASSERT_EQ(::chown(home.c_str(), someone->uid, someone->gid), 0);
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::vector<std::string> before = contents(home);
    addSetupEnvironment({{"HOME", home.string()},
                         {"XDG_CONFIG_HOME", (home / ".config").string()},
                         {"XDG_CACHE_HOME", (home / ".cache").string()},
                         {"XDG_DATA_HOME", (home / ".local/share").string()},
                         {"XDG_STATE_HOME", (home / ".local/state").string()},
                         {"XDG_RUNTIME_DIR", (home / "run").string()},
                         {"SUDO_UID", std::to_string(someone->uid)},
                         {"SUDO_GID", std::to_string(someone->gid)},
                         {"SUDO_USER", someone->name}});

    ASSERT_NO_FATAL_FAILURE(startAndClose());
    EXPECT_EQ(contents(home), before);
    EXPECT_THAT(sessionBuses(), testing::IsEmpty());
    const std::string log = setupOutput();
    EXPECT_THAT(log,
                HasSubstr(" Passed over HOME=" + home.string() + ": the folder is not root's\n"));
    EXPECT_THAT(log, HasSubstr(" Running for user " + someone->name));
}

}  // namespace
}  // namespace e2e
