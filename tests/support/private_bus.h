// A D-Bus daemon of the test's own, listening on a socket in a temporary
// folder, for stand-ins of desktop and system services.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace testsupport {

class PrivateBus {
  public:
    PrivateBus() {
        constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
        if (::access(kDaemon, X_OK) != 0) {
            m_failure = "dbus-daemon is not installed (Debian package dbus-daemon)";
            return;
        }
        const auto socket = m_dir / "bus";
        m_address = "unix:path=" + socket.string();
        const std::string addressOption = "--address=" + m_address;
        // The daemon prints its address once it accepts connections.
        int ready[2];
        if (::pipe(ready) != 0) {
            m_failure = "no pipe for dbus-daemon";
            return;
        }
        const std::string printOption = "--print-address=" + std::to_string(ready[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(kDaemon, kDaemon, "--session", "--nofork", "--nopidfile", addressOption.c_str(),
                    printOption.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        pollfd printed{ready[0], POLLIN, 0};
        char line[512];
        const bool answered =
            ::poll(&printed, 1, 5000) > 0 && ::read(ready[0], line, sizeof line) > 0;
        ::close(ready[0]);
        if (!answered) m_failure = "dbus-daemon did not start";
    }
    ~PrivateBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return m_address; }
    // Empty while the daemon runs; otherwise why it does not.
    const std::string& failure() const { return m_failure; }

  private:
    TempDir m_dir;
    std::string m_address;
    std::string m_failure;
    pid_t m_pid = -1;
};

}  // namespace testsupport
