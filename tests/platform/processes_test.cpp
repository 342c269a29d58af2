#include "platform/processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

TEST(Processes, FindsThisProcessByItsExecutableName) {
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    const auto pids = platform::findProcessesByName(self);
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_TRUE(platform::findProcessesByName("no-such-program-qh").empty());
}

TEST(Processes, ReadsOnlyUsableEntriesOfAProcTree) {
    testsupport::TempDir proc;
    const auto addProcess = [&](const std::string& pid, const std::string& exe) {
        fs::create_directories(proc / pid);
        fs::create_symlink(exe, proc / pid / "exe");
    };
    addProcess("12", "/usr/bin/Oskra");
    addProcess("34", "/opt/q/Oskra (deleted)");
    addProcess("56", "/usr/bin/oskra");
    addProcess("self", "/usr/bin/Oskra");   // not a pid
    addProcess("0078x", "/usr/bin/Oskra");  // not a pid
    fs::create_directories(proc / "90");    // kernel thread: no exe link
    proc.write("91", "a file, not a folder");

    auto pids = platform::findProcessesByName("Oskra", proc.path());
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{12, 34}));
    EXPECT_EQ(platform::listProcesses(proc.path()).size(), 3u);
    EXPECT_TRUE(platform::listProcesses(proc / "missing").empty());
}

}  // namespace
