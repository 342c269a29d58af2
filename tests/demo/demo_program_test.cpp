/*
 * Runs the demo services as a separate process and checks what it prints, how it reacts to signals
 * and which exit code it gives. Program spawns the binary, reads its stdout through a pipe and
 * reaps it. Tests pass port 0 to let the system choose a free port and learn the number from the
 * first printed line. The exit codes expected are 0 after a signal, 1 for a busy port and 2 for
 * bad arguments.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "demo_test_support.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

// Runs qh-demo-services with its stdout on a pipe and its stderr silenced.
class Program {
  public:
    // Failures are not thrown. Without a pipe or a process m_pid stays or becomes -1, after which
    // firstLine() gives "" and exitCode() gives -1, so the test's own checks fail.
    explicit Program(const std::vector<std::string>& arguments) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argvStore{QH_DEMO_SERVICES_PATH};
        argvStore.insert(argvStore.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of argvStore, so that vector must be complete before
        // this loop and live until posix_spawn returns.
        for (auto& argument : argvStore) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end; otherwise firstLine() would see no end of file
        // when the program exits without printing.
        close(fds[1]);
        m_out = fds[0];
    }
    // Kills and reaps a program that is still running, for example after a failed assertion, so no
    // process is left behind.
    ~Program() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    // A copy would kill the same process and close the same descriptor a second time.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The first line of output; "" when none comes within the safety bound.
    std::string firstLine() {
        std::string line;
        char c = 0;
        // Reads byte by byte until the newline. The ten seconds apply to each byte, not to the
        // whole line, and output that ends without a newline counts as no line.
        pollfd waiting{m_out, POLLIN, 0};
        while (poll(&waiting, 1, 10000) == 1 && read(m_out, &c, 1) == 1 && c != '\n') line += c;
        return c == '\n' ? line : "";
    }

    void signal(int number) const { kill(m_pid, number); }

    // The exit code, or -1 when the program does not end normally within the safety bound.
    int exitCode() {
        // Up to 3000 polls 10 ms apart, about 30 seconds. WNOHANG makes waitpid return at once
        // while the program is still running.
        for (int i = 0; i < 3000 && m_pid > 0; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Once reaped, the process id may be given to another process, so it is forgotten
                // before the destructor could kill it.
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST(DemoProgram, ServesUntilSignalledAndExitsCleanly) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        testsupport::TempDir dir;
        const auto requests = dir / "requests.jsonl";
        Program program({"--port", "0", "--requests", requests.string()});

        const std::string line = program.firstLine();
        const std::string prefix = "listening on 127.0.0.1:";
        ASSERT_TRUE(line.starts_with(prefix)) << line;
        const int port = std::stoi(line.substr(prefix.size()));
        ASSERT_GT(port, 0);

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10);
        auto result = client.Get("/QueryUser?USER_ID=5");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->body, "20231");
        // Read while the program is still running, so the line must have reached the file by the
        // time the client has its answer.
        const auto lines = demotest::fileLines(requests);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"/QueryUser?USER_ID=5\""), std::string::npos) << lines[0];

        program.signal(signalNumber);
        // Death by the signal's default action would give -1 here, so 0 shows that the program
        // caught the signal and ended normally.
        EXPECT_EQ(program.exitCode(), 0);
    }
}

TEST(DemoProgram, BadArgumentsExitWithTwo) {
    const std::vector<std::string> cases[] = {
        {},
        {"--port", "0"},
        {"--requests", "r.jsonl"},
        {"--port", "x1", "--requests", "r.jsonl"},
        {"--port", "70000", "--requests", "r.jsonl"},
        {"--port", "0", "--requests"},
        {"--port", "0", "--requests", "r.jsonl", "--fail", "sometimes"},
        {"--port", "0", "--requests", "r.jsonl", "--verbose", "1"},
        {"--port", "0", "--port", "1", "--requests", "r.jsonl"},
        {"--port", "0", "--requests", "r.jsonl", "--rate", "0"},
        {"--port", "0", "--requests", "r.jsonl", "--rate", "fast"},
        {"--port", "0", "--requests", "r.jsonl", "--rate", "-5"},
    };
    // A program that accepted its arguments would keep serving; exitCode() would then give up with
    // -1 and the destructor would kill it.
    for (const auto& arguments : cases) {
        Program program(arguments);
        EXPECT_EQ(program.exitCode(), 2) << ::testing::PrintToString(arguments);
    }
}

TEST(DemoProgram, BusyPortExitsWithOne) {
    // Holds its port until the end of the test, so the program cannot bind the same one.
    demo::DemoServices holder({});
    ASSERT_TRUE(holder.start());
    testsupport::TempDir dir;
    Program program(
        {"--port", std::to_string(holder.port()), "--requests", (dir / "r.jsonl").string()});
    EXPECT_EQ(program.exitCode(), 1);
}

}  // namespace
