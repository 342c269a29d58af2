// A program the tests start as a process of its own, with an environment
// they choose, and end for sure: when the object goes, the program and
// whatever it started are killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ProgramProcess {
  public:
    // program with arguments, in a process group of its own; `environment`
    // adds to or replaces the test's own variables; standard output goes to
    // outputFile (appended), or nowhere when it is empty; standard error to
    // errorFile (appended), or the test's when it is empty.
    ProgramProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   const std::filesystem::path& outputFile,
                   const std::filesystem::path& errorFile = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    void signal(int number) const;
    // The exit code once the program ends within limit; nothing when it
    // runs on or ends by a signal.
    std::optional<int> wait(std::chrono::milliseconds limit);
    // How it ended: the wait status, once it has ended.
    std::optional<int> status() const { return m_status; }

  private:
    void poll();

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

struct ProgramResult {
    std::optional<int> exitCode;  // nothing: killed at the limit or ended by a signal
    std::string output;           // standard output
};

// Runs a program to its end, killed after limit; standard error is dropped.
ProgramResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds limit);

}  // namespace testsupport
