// NSISLog through the shared library, loaded by a C program the way an
// outside installer script host would load it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "weblog_test_support.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

// The C program, running until its input is closed.
class LoaderProcess {
  public:
    LoaderProcess(const std::map<std::string, std::string>& overrides,
                  std::vector<std::string> args) {
        // Starts from this process's environment and lets the overrides win. The map keeps one
        // entry per name, so the child never gets two values for the same variable.
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // Split at the first '=' only, so a value may contain more of them: "A=b=c" gives the
            // name A and the value "b=c".
            const auto equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : overrides) variables[name] = value;
        std::vector<std::string> envText;
        for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);

        // The loader's path becomes argv[0] and the library argv[1]. With a test's four numbers
        // that makes the six arguments the C program insists on.
        args.insert(args.begin(), {QH_NSISLOG_LOADER_PATH, QH_WEBLOG_LIBRARY_PATH});
        std::vector<char*> argv;
        // These pointers lead into the strings of args, and those below into envText, so neither
        // vector may change before the spawn. Both lists need the closing null pointer.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : envText) envp.push_back(entry.data());
        envp.push_back(nullptr);

        int fds[2];
        // O_CLOEXEC keeps the child from inheriting the writing end. If it held that end open, its
        // own input would never close and it would wait forever. The copy made by dup2 for
        // standard input does not carry the flag and stays open.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        m_input = fds[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
    }

    ~LoaderProcess() {
        // Covers a test that stopped early and a finish() that ran out of time. Waiting after the
        // kill leaves no zombie behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_input >= 0) ::close(m_input);
    }

    bool started() const { return m_pid > 0; }

    // Closes the program's input and waits (bounded) for its exit status;
    // -1 when it had to be killed.
    int finish() {
        ::close(m_input);
        // Keeps the destructor from closing the same number again, which might by then belong to
        // another file.
        m_input = -1;
        // 600 rounds of 50 ms make the limit 30 seconds.
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The process has been collected and its id may be reused, so the destructor must
                // not signal it any more.
                m_pid = -1;
                // A signal is reported the way shells do it: a crash with signal 11 gives 139.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        // m_pid is still set here, so the destructor does the killing.
        return -1;
    }

  private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// Polls (bounded, 30 s) until done() holds.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    // One more look, since the condition may have come true during the last sleep.
    return done();
}

class NsisLog : public weblogtest::ServicesTest {
  protected:
    // Sends all requests of the child to one origin and puts its registry in the test's own
    // folder, so storedValue() reads what the child wrote.
    std::map<std::string, std::string> environmentFor(const std::string& origin) {
        return {
            {"QH_USERLOG_ORIGIN", origin},
            {"QH_WEBSITE_ORIGIN", origin},
            {"QH_GEO_URL", origin + "/geo.csv"},
            {"QH_COLLECT_URL", origin + "/collect"},
            {"QH_REGISTRY_DIR", registry.path().string()},
            {"XDG_STATE_HOME", (registry.path() / "state").string()},
        };
    }
};

TEST_F(NsisLog, LoadedLibrarySendsOneCompleteRecord) {
    LoaderProcess loader(environmentFor(services.origin()), {"5", "7", "1033", "124"});
    ASSERT_TRUE(loader.started());
    // The record is sent by a thread inside the loader, so the test waits for it before finish()
    // closes the input and lets the process end.
    const bool delivered = eventually([&] { return count("/AddUserLog") > 0; });
    EXPECT_EQ(loader.finish(), 0);
    ASSERT_TRUE(delivered);

    // Numbers are padded to eight digits, 5 becoming 00000005, and the space in "Demo City" is
    // sent as a plus sign. Text that NSISLog does not receive stays empty.
    EXPECT_EQ(targets("/AddUserLog"),
              std::vector<std::string>{
                  "/AddUserLog?USER_ID=1001&OP_ID=00000005&SoftWareID=00000007&UseTime="
                  "&Location=Demoland&City=Demo+City&OutIP=127.0.0.1&LanguageId=00001033"
                  "&Result=00000001&ResultData=&SiteID=00000124&CurVersion="
                  "&ActivityID=00000000&VersionID=00000000"});
    EXPECT_EQ(count("/downloads/service/softwarelog.txt"), 1u);
    EXPECT_TRUE(std::regex_match(storedValue("guid"),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-"
                                            "[0-9A-F]{12}")));
    EXPECT_EQ(storedValue("user_id"), "1001");
}

TEST_F(NsisLog, FailingServicesStillLeaveANewIdentityStored) {
    services.setFailMode(demo::FailMode::Status500);
    LoaderProcess loader(environmentFor(services.origin()), {"5", "7", "1033", "124"});
    ASSERT_TRUE(loader.started());
    // The record's request is the thread's last step.
    const bool attempted = eventually([&] { return count("/AddUserLog") > 0; });
    EXPECT_EQ(loader.finish(), 0);
    ASSERT_TRUE(attempted);
    // Registration does not depend on any service, so the identity is stored although each request
    // was answered with 500.
    EXPECT_EQ(storedValue("user_id"), "1001");
    EXPECT_EQ(storedValue("guid").size(), 36u);
    EXPECT_EQ(count("/downloads/service/softwarelog.txt"), 3u);
    // A failed lookup ends at once: one at registration, one before the record.
    EXPECT_EQ(count("/geo.csv"), 2u);
}

}  // namespace
