// What a test started, found by a mark in the environment: every program the
// test starts gets the entry, and whatever those start inherits it, wherever
// it went (another process group, a session of its own, adopted by init).
// Tests look for what is left once they are done.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The variable that carries the mark; its value tells one test's from another's.
inline constexpr const char* kMarkVariable = "QH_TEST_MARK";

// The running processes whose environment holds the mark; zombies have none.
inline std::vector<pid_t> markedProcesses(const std::string& mark) {
    const std::string entry = std::string(kMarkVariable) + "=" + mark;
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (text.find(entry + '\0') == 0 || text.find('\0' + entry + '\0') != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// The process's command line, its arguments joined by blanks.
inline std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// The marked processes still running once those being ended have had a
// moment to go ("pid command line" each); they are killed, so that one
// test's leftovers never reach the next.
inline std::vector<std::string> endLeftovers(const std::string& mark) {
    constexpr int kChecks = 50;
    constexpr auto kPause = std::chrono::milliseconds(100);
    std::vector<pid_t> left = markedProcesses(mark);
    for (int check = 0; check < kChecks && !left.empty(); ++check) {
        std::this_thread::sleep_for(kPause);
        left = markedProcesses(mark);
    }
    std::vector<std::string> described;
    for (const pid_t pid : left) {
        described.push_back(std::to_string(pid) + " " + commandLineOf(pid));
        ::kill(pid, SIGKILL);
    }
    return described;
}

}  // namespace testsupport
