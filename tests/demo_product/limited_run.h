// Runs a program to its end under a file-size limit, its standard error kept:
// what the shared ProgramProcess cannot do. The limit stands for a full disk.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_text.h"

extern char** environ;

namespace demoproducttest {

struct LimitedRun {
    std::vector<std::string> arguments;  // the program first
    // Added to or replacing the test's own variables.
    std::map<std::string, std::string> environment;
    std::filesystem::path errorFile;  // receives standard error
    std::optional<rlim_t> fileSizeLimit;
};

struct LimitedEnd {
    std::optional<int> exitCode;  // nothing when killed by a signal or at the time limit
    std::string errorOutput;
};

inline constexpr auto kLimitedRunTime = std::chrono::seconds(60);
inline constexpr int kExecFailed = 127;

inline LimitedEnd runLimited(const LimitedRun& run) {
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string item = *entry;
        if (!run.environment.contains(item.substr(0, item.find('=')))) envText.push_back(item);
    }
    for (const auto& [name, value] : run.environment) envText.push_back(name + "=" + value);
    std::vector<char*> env;
    for (auto& item : envText) env.push_back(item.data());
    env.push_back(nullptr);
    std::vector<std::string> argText = run.arguments;
    std::vector<char*> argv;
    for (auto& item : argText) argv.push_back(item.data());
    argv.push_back(nullptr);
    const int errorFd = open(run.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errorFd < 0) return {};

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(errorFd, STDERR_FILENO);
        if (run.fileSizeLimit) {
            const rlimit limit{*run.fileSizeLimit, *run.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), env.data());
        _exit(kExecFailed);
    }
    close(errorFd);
    if (pid < 0) return {};

    LimitedEnd end;
    const auto deadline = std::chrono::steady_clock::now() + kLimitedRunTime;
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reaped == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (reaped == pid && WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
    }
    end.errorOutput = testsupport::fileText(run.errorFile);
    return end;
}

}  // namespace demoproducttest
