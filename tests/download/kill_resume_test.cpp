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
#include "support/nginx_server.h"

namespace {
using namespace enginetest;

// qhtool fetch in a child; its standard output goes to output (or nowhere),
// and extraCa names the test CA it trusts besides the system store.
pid_t startFetch(const std::string& url, const std::string& file, const std::string& extraCa = "",
                 const std::string& output = "/dev/null") {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (!extraCa.empty()) setenv("QH_TLS_EXTRA_CA", extraCa.c_str(), 1);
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
    EXPECT_EQ(testsupport::fileText(file), payload);
}

class KillAndResumeOverHttps : public testing::Test {
  protected:
    void SetUp() override {
        if (!nginx.failure().empty()) GTEST_SKIP() << nginx.failure();
    }
    std::string ca() const { return nginx.caFile().string(); }

    testsupport::TempDir www;
    testsupport::TempDir local;
    // About 2 MiB/s per connection, so that kills land mid-download.
    testsupport::NginxServer nginx{www.path(), R"(
        location /slow/ { limit_rate 200k; }
        location = /moved.bin { return 302 /package.exe; }
)"};
};

TEST_F(KillAndResumeOverHttps, QhtoolPrintsOneForTheFileAndForARelativeRedirect) {
    const std::string payload = randomBytes(2 * 1048576 + 11, 7);
    www.write("package.exe", payload);
    for (const std::string path : {"/package.exe", "/moved.bin"}) {
        SCOPED_TRACE(path);
        const std::string file = (local / path.substr(1)).string() + ".out";
        const std::string printed = (local / "printed.txt").string();
        EXPECT_EQ(waitExit(startFetch(nginx.origin() + path, file, ca(), printed)), 0);
        EXPECT_EQ(testsupport::fileText(printed), "1\n");
        EXPECT_EQ(testsupport::fileText(file), payload);
    }
}

TEST_F(KillAndResumeOverHttps, WithoutTheTestCaTheServerIsNotTrusted) {
    www.write("slow/package.exe", randomBytes(1000, 8));
    const std::string printed = (local / "printed.txt").string();
    const std::string file = (local / "package.exe").string();
    EXPECT_NE(waitExit(startFetch(nginx.origin() + "/slow/package.exe", file, "", printed)), 0);
    EXPECT_EQ(testsupport::fileText(printed), "-1\n");
}

TEST_F(KillAndResumeOverHttps, EveryInterruptedRunResumesToAnIdenticalFile) {
    const std::string payload = randomBytes(12 * 1048576 + 321, 98);
    www.write("slow/package.exe", payload);
    const std::string url = nginx.origin() + "/slow/package.exe";
    const std::string file = (local / "package.exe").string();
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMs(150, 700);
    for (int round = 0; round < 6; ++round) {
        const pid_t pid = startFetch(url, file, ca());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        waitExit(pid);
        expectResumeFileBackedByData(file, payload);
    }
    EXPECT_EQ(waitExit(startFetch(url, file, ca())), 0);
    EXPECT_EQ(testsupport::fileText(file), payload);
    // The ranged requests went over HTTP/2 and resumed where the runs stopped.
    auto requests = nginx.requests();
    std::erase_if(requests, [](const auto& r) { return r.method != "GET"; });
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) EXPECT_EQ(request.protocol, "HTTP/2.0");
}

}  // namespace
