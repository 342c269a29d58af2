/*
 * Starts programs in process groups of their own and collects how they end. ProgramProcess keeps
 * one running beside the test, with output going to files, while runProgram() waits for the end
 * and returns the standard output and exit code. Both go through spawn(), which makes the group id
 * equal the pid, so a kill on the negative pid reaches the program and the children that stayed in
 * its group. In ProgramProcess, m_status is filled once the child is reaped; from then on the pid
 * may belong to another process.
 */
#include "support/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using namespace std::chrono_literals;

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        // Leaves out inherited entries that are about to be replaced, so that no name appears
        // twice: with a change for PATH, the item "PATH=/bin" is cut to "PATH" and skipped.
        if (!changes.contains(item.substr(0, item.find('=')))) merged.push_back(item);
    }
    for (const auto& [name, value] : changes) merged.push_back(name + "=" + value);
    return merged;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged. The closing null is the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Starts the program with the file actions given; -1 when it cannot start.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment,
            const posix_spawn_file_actions_t& actions) {
    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envText = mergedEnvironment(environment);
    auto argv = pointers(argText);
    auto env = pointers(envText);
    // Its own process group, so that killing it also ends what it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // The result is an error number, not -1 with errno, and pid is unspecified after a failure,
    // hence the reset.
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), env.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

}  // namespace

ProgramProcess::ProgramProcess(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment,
                               const std::filesystem::path& outputFile,
                               const std::filesystem::path& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = outputFile.empty() ? "/dev/null" : outputFile.string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Without an error file the program keeps the test's own standard error.
    if (!errorFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    m_pid = spawn(program, arguments, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
    if (m_pid <= 0) return;
    // The group: what the program started may outlive it.
    kill(-m_pid, SIGKILL);
    // A child that poll() has already reaped cannot be waited for again; otherwise this wait keeps
    // it from staying a zombie.
    if (!m_status) waitpid(m_pid, nullptr, 0);
}

void ProgramProcess::poll() {
    if (m_pid <= 0 || m_status) return;
    int status = 0;
    // The wait reaps the child and its status can be had only once, so it is kept for later calls.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
}

bool ProgramProcess::running() {
    poll();
    return m_pid > 0 && !m_status;
}

// Reaches the program alone, unlike the destructor, which signals the whole group. Nothing is sent
// once the status is known.
void ProgramProcess::signal(int number) const {
    if (m_pid > 0 && !m_status) kill(m_pid, number);
}

std::optional<int> ProgramProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // running() comes first, so even a limit of zero checks the child once.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Empty both when the program still runs at the limit and when a signal ended it; running()
    // tells the two apart.
    if (!m_status || !WIFEXITED(*m_status)) return std::nullopt;
    return WEXITSTATUS(*m_status);
}

ProgramResult runProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds limit) {
    ProgramResult result;
    int fds[2];
    // Close-on-exec keeps both original ends out of the program; the copy that dup2 makes on
    // standard output does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = spawn(program, arguments, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    // As long as the test held a write end itself, read would never report the end of the output.
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return result;
    }
    // Read while it runs, so that a full pipe never blocks it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fds[0], POLLIN, 0};
        // The time left shrinks with each round, so a program that keeps writing cannot stretch
        // the limit. A poll that fails or is interrupted is handled like a timeout.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) {
            kill(-pid, SIGKILL);
            break;
        }
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        // Zero comes once every holder of the write end has closed it, children of the program
        // included.
        if (got <= 0) break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    // It may close its output and still run.
    int status = 0;
    // Also reaps a program killed in the loop above.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(10ms);
    }
    // After a death by signal exitCode keeps its initial value, while the output read so far is
    // still returned.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace testsupport
