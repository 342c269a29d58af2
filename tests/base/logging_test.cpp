#include "base/logging.h"

#include <easylogging++.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>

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

}  // namespace
