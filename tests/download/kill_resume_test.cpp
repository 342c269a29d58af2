// A download killed with SIGKILL at random moments and started again must end
// byte-identical, and no resume file it leaves may claim bytes that are not
// in the output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "engine_test_support.h"

namespace {
using namespace enginetest;

pid_t startFetch(const std::string& url, const std::string& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(QHTOOL_PATH, QHTOOL_PATH, "fetch", url.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(KillAndResume, EveryInterruptedRunResumesToAnIdenticalFile) {
    PayloadServer server;
    ASSERT_TRUE(server.started);
    const std::string payload = randomBytes(24 * 1048576 + 777, 99);
    const std::string url = server.publish("package.exe", payload);
    testsupport::TempDir local;
    const std::string file = (local.path() / "package.exe").string();

    // Start-up and the length probe take a while; the spread covers kills
    // before, during and after the progress saves.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMs(60, 400);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = startFetch(url, file);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        waitExit(pid);
        expectResumeFileBackedByData(file, payload);
    }
    EXPECT_EQ(waitExit(startFetch(url, file)), 0);
    EXPECT_EQ(readFile(file), payload);
}

}  // namespace
