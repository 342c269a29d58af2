// A D-Bus daemon of the test's own, listening on a socket in a temporary
// folder, for stand-ins of desktop and system services.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
        m_pid = ::fork();
        if (m_pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(kDaemon, kDaemon, "--session", "--nofork", "--nopidfile", addressOption.c_str(),
                    nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!std::filesystem::exists(socket)) m_failure = "dbus-daemon did not start";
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
