#include "platform/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// Without pidfds (kernels before 5.3) the end of a child is looked for this often.
constexpr auto kPollStep = std::chrono::milliseconds(50);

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
            if (const int error = posix_spawn_file_actions_adddup2(
                    &m_actions, options.keptDescriptor, kKeptDescriptor))
                return error;
            firstForeign = kKeptDescriptor + 1;
        }
        if (const int error = posix_spawn_file_actions_addclosefrom_np(&m_actions, firstForeign))
            return error;
        if (options.workFolder.empty()) return 0;
        return posix_spawn_file_actions_addchdir_np(&m_actions, options.workFolder.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &m_actions; }

  private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

// A child starts with no signal blocked and none ignored, whatever the
// spawning thread had.
class SpawnAttributes {
  public:
    SpawnAttributes() {
        m_ok = posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ok) return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_ok = posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setflags(&m_attributes,
                                        POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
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

// Owns a descriptor: closed when it goes, or on reset.
class UniqueDescriptor {
  public:
    explicit UniqueDescriptor(int fd) : m_fd(fd) {}
    ~UniqueDescriptor() { reset(); }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

  private:
    int m_fd;
};

// The exit code of a child that failed before its program ran; the parent
// learns the errno through the error pipe.
constexpr int kChildSetupFailed = 127;

// What a child run as another user needs after fork, all made before it:
// between fork and exec only async-signal-safe calls may run.
struct UserLaunch {
    const char* program;
    char* const* argv;
    char* const* envp;
    const InvokingUser* user;
    const char* workFolder;  // null: ours
    int standardOutput;
    int keptDescriptor;
    int errorPipe;  // above every number the child hands on
    int firstForeign;
    int descriptorLimit;  // for closing one by one where close_range is missing
};

[[noreturn]] void failInChild(int errorPipe) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
    ::_exit(kChildSetupFailed);
}

void closeDescriptors(unsigned first, unsigned last, int limit) {
    if (first > last) return;
    if (::close_range(first, last, 0) == 0) return;
    for (unsigned fd = first; fd <= last && fd < static_cast<unsigned>(limit); ++fd) ::close(fd);
}

// Groups first, then the group, then the user: once the user is no longer
// root nothing else may change.
[[noreturn]] void execAsUser(const UserLaunch& launch) {
    const InvokingUser& user = *launch.user;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0) failInChild(launch.errorPipe);
    if (::setresgid(user.gid, user.gid, user.gid) != 0) failInChild(launch.errorPipe);
    if (::setresuid(user.uid, user.uid, user.uid) != 0) failInChild(launch.errorPipe);
    if (launch.workFolder != nullptr && ::chdir(launch.workFolder) != 0)
        failInChild(launch.errorPipe);
    if (launch.standardOutput >= 0 && ::dup2(launch.standardOutput, STDOUT_FILENO) < 0)
        failInChild(launch.errorPipe);
    if (launch.keptDescriptor >= 0 && ::dup2(launch.keptDescriptor, kKeptDescriptor) < 0)
        failInChild(launch.errorPipe);
    closeDescriptors(launch.firstForeign, launch.errorPipe - 1, launch.descriptorLimit);
    closeDescriptors(launch.errorPipe + 1, UINT_MAX, launch.descriptorLimit);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(launch.program, launch.argv, launch.envp);
    failInChild(launch.errorPipe);
}

// The descriptor moved above kKeptDescriptor (the original closed); -1 on failure.
int descriptorAboveKept(int fd) {
    if (fd < 0 || fd > kKeptDescriptor) return fd;
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kKeptDescriptor + 1);
    ::close(fd);
    return high;
}

int descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur > INT_MAX) return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}

// fork and exec; the exec's (or an id change's) errno comes back through a
// close-on-exec pipe, which closes unread when the program runs.
std::optional<pid_t> forkAsUser(const std::string& program, const std::vector<char*>& argv,
                                const SpawnOptions& options, int& error) {
    std::vector<std::string> entries = options.runAs->environment;
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return std::nullopt;
    }
    const UniqueDescriptor readEnd(ends[0]);
    UniqueDescriptor writeEnd(descriptorAboveKept(ends[1]));
    if (writeEnd.get() < 0) {
        error = errno;
        return std::nullopt;
    }
    const UserLaunch launch{program.c_str(),
                            argv.data(),
                            envp.data(),
                            options.runAs,
                            options.workFolder.empty() ? nullptr : options.workFolder.c_str(),
                            options.standardOutput,
                            options.keptDescriptor,
                            writeEnd.get(),
                            options.keptDescriptor >= 0 ? kKeptDescriptor + 1 : kKeptDescriptor,
                            descriptorLimit()};
    // No handler of ours may run in the child before its dispositions are reset.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) execAsUser(launch);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        error = forkError;
        return std::nullopt;
    }
    writeEnd.reset();
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(readEnd.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof childError)) return pid;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = childError;
    return std::nullopt;
}

// A child already reaped by someone else (SIGCHLD ignored by whoever
// started us) has ended with a status nobody can know.
constexpr ExitStatus kUnknownEnd{false, 0};

ExitStatus statusOf(int raw) {
    if (WIFEXITED(raw)) return {true, WEXITSTATUS(raw)};
    return {false, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const SpawnOptions& given, int& error) {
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
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (options.runAs != nullptr) {
        const auto pid = forkAsUser(programText, argv, options, error);
        if (!pid) return std::nullopt;
        return ChildProcess(*pid);
    }
    SpawnActions actions;
    error = actions.prepare(options);
    if (error != 0) return std::nullopt;
    pid_t pid = 0;
    const SpawnAttributes attributes;
    error = posix_spawn(&pid, programText.c_str(), actions.get(), attributes.get(), argv.data(),
                        environ);
    if (error != 0) return std::nullopt;
    return ChildProcess(pid);
}

std::optional<ExitStatus> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
    if (m_status) return m_status;
    int raw = 0;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&ended, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        if (ready > 0) {
            const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) m_status = statusOf(raw);
            if (done < 0 && errno == ECHILD) m_status = kUnknownEnd;
        }
        return m_status;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
        if (done == m_pid) {
            m_status = statusOf(raw);
            return m_status;
        }
        if (done < 0 && errno == ECHILD) {
            m_status = kUnknownEnd;
            return m_status;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

}  // namespace platform
