#include "base/logging.h"

#include <easylogging++.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <sstream>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

TEST(Logging, FileReceivesLinesInTheProgramFormat) {
    testsupport::TempDir dir;
    const auto file = dir / "not/yet/there/Setup.exe.log";
    base::initLogging();
    LOG(INFO) << " before the file";
    ASSERT_TRUE(base::configureLogFile(file.string()));
    LOG(INFO) << " [Download url]:http://example/a b";
    base::flushLog();

    const std::string text = testsupport::fileText(file);
    EXPECT_EQ(text.find("before the file"), std::string::npos);
    const std::regex line(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}--\[Thread\]\(\d+\)  \[Download url\]:http://example/a b\n$)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    base::initLogging();
}

TEST(Logging, UnusableFileIsRefusedAndLoggingGoesOn) {
    testsupport::TempDir dir;
    base::initLogging();
    EXPECT_FALSE(base::configureLogFile(""));
    EXPECT_FALSE(base::configureLogFile(dir.path().string()));  // a folder
    dir.write("blocker", "a file where a folder should be");
    EXPECT_FALSE(base::configureLogFile((dir / "blocker/x.log").string()));
    testing::internal::CaptureStdout();
    LOG(INFO) << " still logging";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--[Thread]("), std::string::npos);
}

TEST(Logging, CrashHandlerWritesTheSignalToTheLog) {
    testsupport::TempDir dir;
    const auto file = dir / "crash.log";
    const pid_t pid = fork();
    if (pid == 0) {
        base::initLogging();
        base::configureLogFile(file.string());
        std::raise(SIGINT);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string log = testsupport::fileText(file);
    EXPECT_NE(log.find("CRASH HANDLED; Application has crashed due to [SIGINT] signal"),
              std::string::npos)
        << log;
}

// A storm of two alternating lines, as a server that answers short each
// time makes them: the first copies keep their exact text, the rest come
// as counts, the count left at the end is told, and the file stays small.
TEST(Logging, AStormOfRepeatedLinesIsCountedNotWritten) {
    testsupport::TempDir dir;
    const auto file = dir / "storm.log";
    base::initLogging();
    ASSERT_TRUE(base::configureLogFile(file.string(), false));
    constexpr int kCopies = 100000;
    for (int i = 0; i < kCopies; ++i) {
        LOG(INFO) << " Request Range: (1, 20971520) 0-20971520";
        LOG(INFO) << " 服务器返回文件大小非法";
    }
    LOG(INFO) << " Download Stopped";
    base::flushLog();

    const std::string text = testsupport::fileText(file);
    EXPECT_LT(text.size(), 20000u);
    const auto count = [&text](const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(")  Request Range: (1, 20971520) 0-20971520\n"), 3u);
    EXPECT_EQ(count(")  服务器返回文件大小非法\n"), 3u);
    EXPECT_EQ(count(" ... repeated 65536 times so far: Request Range: (1, 20971520) 0-20971520\n"),
              1u);
    EXPECT_EQ(count(" ... repeated 100000 times in all: 服务器返回文件大小非法\n"), 1u);
    EXPECT_EQ(count(" Download Stopped\n"), 1u);
    // Every line keeps the program's format.
    const std::regex start(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}--\[Thread\]\(\d+\) )");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, start)) << line;
    base::initLogging();
}

}  // namespace
