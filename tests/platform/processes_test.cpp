/*
 * Checks how processes are matched to a program name, first against the real /proc, then against
 * made-up trees, then across users. The made-up trees are written by addProcess into a temporary
 * folder, which is handed to findProcessesByName or listProcesses in place of /proc. The last test
 * starts a root process under a product name and looks for it from a forked child that has given
 * up root. That child reports through its exit status, because a failed expectation inside it
 * would not reach the parent.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(Processes, FindsThisProcessByItsExecutableName) {
    // The name comes from the link, so the test holds whatever the test binary is called.
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    const auto pids = platform::findProcessesByName(self);
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_TRUE(platform::findProcessesByName("no-such-program-qh").empty());
}

// One entry of a made-up /proc: what is missing stands for what cannot be read.
struct FakeProcess {
    std::optional<std::string> exe;  // link target
    std::optional<std::string> comm;
    std::optional<std::string> cmdline;
};

void addProcess(const testsupport::TempDir& proc, const std::string& pid,
                const FakeProcess& process) {
    fs::create_directories(proc / pid);
    // The target need not exist: a dangling link is enough for reading, which also lets a case use
    // a target ending in " (deleted)".
    if (process.exe) fs::create_symlink(*process.exe, proc / pid / "exe");
    // The kernel ends comm with a newline, so the fake does too; the reader has to drop it before
    // comparing names.
    if (process.comm) proc.write(pid + "/comm", *process.comm + "\n");
    // An empty string makes an empty file and nullopt makes none. The cases below expect different
    // answers for the two. The text is written as it is, so each case supplies its own NUL
    // terminators.
    if (process.cmdline) proc.write(pid + "/cmdline", *process.cmdline);
}

TEST(Processes, ReadsOnlyUsableEntriesOfAProcTree) {
    testsupport::TempDir proc;
    addProcess(proc, "12", {"/usr/bin/Oskra", "Oskra", "/usr/bin/Oskra\0"s});
    // Linux adds " (deleted)" to the link once the running file is unlinked, as an upgrade does;
    // such a process must still match.
    addProcess(proc, "34", {"/opt/q/Oskra (deleted)", "Oskra", "Oskra\0"s});
    addProcess(proc, "56", {"/usr/bin/oskra", "oskra", "oskra\0"s});
    addProcess(proc, "self", {"/usr/bin/Oskra", "Oskra", {}});   // not a pid
    addProcess(proc, "0078x", {"/usr/bin/Oskra", "Oskra", {}});  // not a pid
    addProcess(proc, "90", {{}, {}, {}});                        // gone while listing
    proc.write("91", "a file, not a folder");

    auto pids = platform::findProcessesByName("Oskra", proc.path());
    // Sorted because the order in which a folder lists its entries is not fixed.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{12, 34}));
    // Counts 12, 34 and 56. The two non-numeric names, the plain file 91 and the unreadable 90
    // drop out.
    EXPECT_EQ(platform::listProcesses(proc.path()).size(), 3u);
    EXPECT_TRUE(platform::listProcesses(proc / "missing").empty());
}

// Another user's process has no readable executable: the kernel's name (15
// bytes at most) and argv[0] tell what it runs.
TEST(Processes, WithoutAReadableExecutableTheKernelNameAndCommandLineDecide) {
    const std::string longName = "QuornhavenOskraDesktop";  // the kernel keeps "QuornhavenOskra"
    const std::string cutName = "QuornhavenOskra";          // exactly as long as the cut
    // Each row gives the name looked for, the one process present and whether it must match. In
    // the PATH_MAX row, with 4096, the text up to the end of longName is 1 + 4073 + 1 + 22 = 4097
    // bytes, followed by "Tray". A reader that stops right there sees exactly the wanted name and
    // must still not take it for a match.
    const struct {
        const char* what;
        std::string name;
        FakeProcess process;
        bool runs;
    } cases[] = {
        {"a readable executable decides alone",
         "oskra",
         {"/usr/bin/python3", "oskra", "python3\0/opt/q/oskra\0"s},
         false},
        {"kernel name and argv[0]", "oskra", {{}, "oskra", "/opt/q/oskra\0--quiet\0"s}, true},
        {"a script: argv[0] is its interpreter",
         "oskra",
         {{}, "oskra", "/bin/sh\0/opt/q/oskra\0"s},
         true},
        {"argv[0] alone is what the starter chose",
         "oskra",
         {{}, "oskra-tray", "/opt/q/oskra\0"s},
         false},
        {"names differ in case", "oskra", {{}, "Oskra", "Oskra\0"s}, false},
        {"command line unreadable", "oskra", {{}, "oskra", {}}, true},
        {"kernel thread or zombie: empty command line", "oskra", {{}, "oskra", ""}, false},
        {"cut name confirmed by argv[0]",
         longName,
         {{}, cutName, "/opt/q/QuornhavenOskraDesktop\0"s},
         true},
        {"cut name of another program",
         longName,
         {{}, cutName, "/opt/q/QuornhavenOskraTray\0"s},
         false},
        {"cut name, command line unreadable", longName, {{}, cutName, {}}, true},
        {"cut name, empty command line", longName, {{}, cutName, ""}, false},
        {"a name as long as the cut, confirmed",
         cutName,
         {{}, cutName, "QuornhavenOskra\0"s},
         true},
        {"a name as long as the cut, argv[0] longer",
         cutName,
         {{}, cutName, "QuornhavenOskraDesktop\0"s},
         false},
        {"argv[0] longer than any path, cut right after the name",
         longName,
         {{},
          cutName,
          "/" + std::string(PATH_MAX - longName.size() - 1, 'a') + "/" + longName + "Tray\0"s},
         false},
        {"no name", "", {{}, "", "\0"s}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so that 4242 is the only process that can be found.
        testsupport::TempDir proc;
        addProcess(proc, "4242", c.process);
        const auto pids = platform::findProcessesByName(c.name, proc.path());
        EXPECT_EQ(pids, c.runs ? std::vector<pid_t>{4242} : std::vector<pid_t>{});
    }
}

constexpr uid_t kNobody = 65534;

// A copy of sleep under the product's name, run by root, with its pid.
class ProductStandIn {
  public:
    explicit ProductStandIn(const std::string& name) {
        const fs::path program = m_dir / name;
        fs::copy_file("/bin/sleep", program);
        // The pipe closes on exec: then the kernel knows the new name.
        int started[2];
        // On failure m_pid stays -1, which the test checks through pid() before it uses the
        // process.
        if (::pipe2(started, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(program.c_str(), program.c_str(), "30", nullptr);
            ::_exit(127);
        }
        ::close(started[1]);
        char ignored;
        // Nothing is ever written, so read returns 0 once the last write end is closed. The parent
        // had to close its own copy first, or this would block for as long as the child runs.
        while (::read(started[0], &ignored, 1) > 0) {
        }
        ::close(started[0]);
    }
    ~ProductStandIn() {
        // Must come before kill: kill(-1) would signal every process that root may reach.
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

  private:
    // Removed only after the destructor's body, so the process is already reaped when its program
    // file goes.
    testsupport::TempDir m_dir;
    pid_t m_pid = -1;
};

// The values double as exit statuses of the child in findAsNobody.
enum class CheckAsNobody { Found = 0, NotFound = 1, ExecutableReadable = 2, NoSwitch = 3 };

// Looks for name in the real /proc from a child that runs as nobody.
CheckAsNobody findAsNobody(const std::string& name, pid_t expected) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go first and the user id last, since after setuid the process may no longer
        // change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(static_cast<int>(CheckAsNobody::NoSwitch));
        const std::string exe = "/proc/" + std::to_string(expected) + "/exe";
        char target[PATH_MAX];
        // If the link can be read, the lookup would not depend on the kernel name and command line
        // at all. A status of its own makes the test fail instead of passing for the wrong reason.
        if (::readlink(exe.c_str(), target, sizeof target) >= 0)
            ::_exit(static_cast<int>(CheckAsNobody::ExecutableReadable));
        const auto pids = platform::findProcessesByName(name);
        const bool found = std::find(pids.begin(), pids.end(), expected) != pids.end();
        ::_exit(static_cast<int>(found ? CheckAsNobody::Found : CheckAsNobody::NotFound));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return CheckAsNobody::NoSwitch;
    return static_cast<CheckAsNobody>(WEXITSTATUS(status));
}

TEST(Processes, AProductRunByAnotherUserIsFound) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "running the product as one user and looking as another needs root";
    // The first name fits into the kernel's 15 bytes; the second, with 22, is cut and needs
    // argv[0] to confirm it.
    for (const std::string name : {"oskra-qh", "QuornhavenOskraDesktop"}) {
        SCOPED_TRACE(name);
        const ProductStandIn product(name);
        ASSERT_GT(product.pid(), 0);
        const CheckAsNobody found = findAsNobody(name, product.pid());
        if (found == CheckAsNobody::NoSwitch) GTEST_SKIP() << "cannot switch to uid 65534";
        EXPECT_EQ(found, CheckAsNobody::Found);
        // For the long name, the "-not" variant has the same first 15 bytes, so only argv[0] can
        // rule it out.
        EXPECT_EQ(findAsNobody(name + "-not", product.pid()), CheckAsNobody::NotFound);
    }
}

}  // namespace
