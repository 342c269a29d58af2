// Loopback endpoints that never give an answer, for the failures a real
// proxy or server cannot be made to show on demand.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// Accepts connections on 127.0.0.1 and never sends a byte: a proxy (or
// server) that hangs. The connections are held until the object ends or its
// lifetime is over, so a client without a time limit of its own is still
// released; after that the port refuses connections.
class SilentProxy {
  public:
    explicit SilentProxy(std::chrono::milliseconds lifetime = std::chrono::seconds(60));
    ~SilentProxy();
    SilentProxy(const SilentProxy&) = delete;
    SilentProxy& operator=(const SilentProxy&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    std::string address() const;
    // Connections accepted so far.
    int connections() const { return m_connections; }

  private:
    void hold(std::chrono::steady_clock::time_point end);

    int m_listener = -1;
    int m_wake = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// A 127.0.0.1 port kept bound but not listening: a connection to it is
// refused at once, and no other program can start listening there meanwhile.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    std::string address() const;

  private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace testsupport
