#include "platform/child_process_as_user.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace platform {
namespace {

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
    const char* workFolder;  // the user's home when none is given, else "/"
    bool isGivenFolder;      // a folder given must be there; the home may be missing
    int nullInput;           // /dev/null, the child's standard input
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

// A session of its own, away from root's terminal: no input pushed into it,
// no hang-up or Ctrl-C meant for Setup. Groups first, then the group, then
// the user: once the user is no longer root nothing else may change.
[[noreturn]] void execAsUser(const UserLaunch& launch) {
    const InvokingUser& user = *launch.user;
    if (::setsid() < 0) failInChild(launch.errorPipe);
    if (::dup2(launch.nullInput, STDIN_FILENO) < 0) failInChild(launch.errorPipe);
    if (::setgroups(user.groups.size(), user.groups.data()) != 0) failInChild(launch.errorPipe);
    if (::setresgid(user.gid, user.gid, user.gid) != 0) failInChild(launch.errorPipe);
    if (::setresuid(user.uid, user.uid, user.uid) != 0) failInChild(launch.errorPipe);
    if (::chdir(launch.workFolder) != 0 && (launch.isGivenFolder || ::chdir("/") != 0))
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

}  // namespace

std::optional<pid_t> startAsUser(const std::string& program, const std::vector<char*>& argv,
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
    const UniqueDescriptor nullInput(
        descriptorAboveKept(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    if (writeEnd.get() < 0 || nullInput.get() < 0) {
        error = errno;
        return std::nullopt;
    }
    const std::string home = options.runAs->home.string();
    const bool isGivenFolder = !options.workFolder.empty();
    const UserLaunch launch{program.c_str(),
                            argv.data(),
                            envp.data(),
                            options.runAs,
                            isGivenFolder ? options.workFolder.c_str() : home.c_str(),
                            isGivenFolder,
                            nullInput.get(),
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

}  // namespace platform
