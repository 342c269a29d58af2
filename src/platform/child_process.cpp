/*
 * Starts a program as a child process and later collects its end. The start first lifts the
 * descriptors meant for the child out of the low numbers, then builds argv, and either hands over
 * to startAsUser or calls posix_spawn with a list of file actions and signal attributes. Waiting
 * sleeps on a pidfd where the kernel offers one and otherwise asks waitpid at intervals. Both ways
 * store the status in the object, because a child can be reaped only once.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/child_process_as_user.h"

extern char** environ;

namespace platform {
namespace {

// Without pidfds (kernels before 5.3) the end of a child is looked for this often.
constexpr auto kPollStep = std::chrono::milliseconds(50);

// Owns the list of descriptor and folder changes that posix_spawn carries out in the child, in the
// order they were added, before the program is executed.
class SpawnActions {
  public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions() {
        if (m_ok) posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // The descriptors given lie above kKeptDescriptor (HighDescriptor).
    int prepare(const SpawnOptions& options) {
        if (!m_ok) return ENOMEM;
        // Before the foreign descriptors close: the ones given are among them.
        if (options.standardOutput >= 0) {
            if (const int error = posix_spawn_file_actions_adddup2(
                    &m_actions, options.standardOutput, STDOUT_FILENO))
                return error;
        }
        int firstForeign = kKeptDescriptor;
        if (options.keptDescriptor >= 0) {
            // With descriptor 7 to keep, the child runs dup2(7, 3) and then closes everything from
            // 4 up, the original 7 included. With none to keep, closing starts at 3.
            if (const int error = posix_spawn_file_actions_adddup2(
                    &m_actions, options.keptDescriptor, kKeptDescriptor))
                return error;
            firstForeign = kKeptDescriptor + 1;
        }
        if (const int error = posix_spawn_file_actions_addclosefrom_np(&m_actions, firstForeign))
            return error;
        if (options.workFolder.empty()) return 0;
        // The program is executed after this step, so a relative program path is resolved from
        // workFolder, not from our own folder.
        return posix_spawn_file_actions_addchdir_np(&m_actions, options.workFolder.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &m_actions; }

  private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

// A child starts with no signal blocked and none ignored, whatever the
// spawning thread had; in a process group of its own when asked.
class SpawnAttributes {
  public:
    explicit SpawnAttributes(bool ownProcessGroup) {
        m_ok = posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ok) return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownProcessGroup) flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group numbered after the child's own pid. It takes effect only with
        // POSIX_SPAWN_SETPGROUP in the flags, so setting it unconditionally is harmless.
        m_ok = posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setpgroup(&m_attributes, 0) == 0 &&
               posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return m_ok ? &m_attributes : nullptr; }

  private:
    posix_spawnattr_t m_attributes{};
    bool m_ok = false;
};

// A descriptor given to the child, moved above the numbers the child gets
// (0 to kKeptDescriptor) while the child starts: a dup2 onto itself would
// leave close-on-exec set, and a later dup2 could overwrite it.
class HighDescriptor {
  public:
    explicit HighDescriptor(int given) : m_fd(given) {
        // A given 1 is duplicated to the lowest free number from 4 up; -1 (none) and, say, 10 pass
        // through unchanged. Only a duplicate is owned and closed here; the caller's descriptor
        // stays the caller's.
        if (given < 0 || given > kKeptDescriptor) return;
        m_fd = ::fcntl(given, F_DUPFD_CLOEXEC, kKeptDescriptor + 1);
        m_owned = m_fd >= 0;
        m_failed = !m_owned;
    }
    ~HighDescriptor() {
        if (m_owned) ::close(m_fd);
    }
    HighDescriptor(const HighDescriptor&) = delete;
    HighDescriptor& operator=(const HighDescriptor&) = delete;
    bool ok() const { return !m_failed; }
    int get() const { return m_fd; }

  private:
    int m_fd;
    bool m_owned = false;
    bool m_failed = false;
};

// A child already reaped by someone else (SIGCHLD ignored by whoever
// started us) has ended with a status nobody can know.
constexpr ExitStatus kUnknownEnd{false, 0};

// Splits the raw waitpid value: an exit with code 3 gives {true, 3}, a death by SIGKILL gives
// {false, 9}.
ExitStatus statusOf(int raw) {
    if (WIFEXITED(raw)) return {true, WEXITSTATUS(raw)};
    return {false, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const SpawnOptions& given, int& error) {
    // Both duplicates live until this function returns. By then the child has its own copies, so
    // closing ours does not affect it.
    const HighDescriptor output(given.standardOutput);
    const HighDescriptor kept(given.keptDescriptor);
    if (!output.ok() || !kept.ok()) {
        error = errno;
        return std::nullopt;
    }
    SpawnOptions options = given;
    options.standardOutput = output.get();
    options.keptDescriptor = kept.get();
    std::string programText = program.string();
    std::vector<char*> argv;
    argv.push_back(programText.data());
    // argv wants writable char pointers, hence the copies. programText and copies must not change
    // or go away until the child is started, as argv points into their buffers.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // ownProcessGroup is not consulted on this path: the child calls setsid there, which gives it
    // a new group anyway.
    if (options.runAs != nullptr) {
        const auto pid = startAsUser(programText, argv, options, error);
        if (!pid) return std::nullopt;
        return ChildProcess(*pid);
    }
    SpawnActions actions;
    error = actions.prepare(options);
    if (error != 0) return std::nullopt;
    pid_t pid = 0;
    const SpawnAttributes attributes(options.ownProcessGroup);
    // posix_spawn returns the error number itself instead of setting errno, so the result goes
    // straight into error.
    error = posix_spawn(&pid, programText.c_str(), actions.get(), attributes.get(), argv.data(),
                        environ);
    if (error != 0) return std::nullopt;
    return ChildProcess(pid);
}

std::optional<ExitStatus> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
    // Once reaped, the pid may be given to another process, so a known status is returned without
    // touching m_pid again.
    if (m_status) return m_status;
    int raw = 0;
    // A pidfd becomes readable when its process ends, so poll can wait for exactly this child
    // without a SIGCHLD handler. If none can be opened, the loop further down takes over.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&ended, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        // Zero means the timeout ran out: m_status is still empty, the child stays unreaped, and
        // the caller may wait again.
        if (ready > 0) {
            const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) m_status = statusOf(raw);
            // ECHILD means there is no such child left to wait for. Recording an end here keeps
            // callers from waiting for it forever.
            if (done < 0 && errno == ECHILD) m_status = kUnknownEnd;
        }
        return m_status;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asking before looking at the clock gives even a zero timeout one real check.
        const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
        if (done == m_pid) {
            m_status = statusOf(raw);
            return m_status;
        }
        if (done < 0 && errno == ECHILD) {
            m_status = kUnknownEnd;
            return m_status;
        }
        // The deadline is tested only between sleeps, so the wait can overrun by about one step: a
        // timeout of 120 ms is noticed at roughly 150 ms.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

}  // namespace platform
