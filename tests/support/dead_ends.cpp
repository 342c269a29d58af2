/*
 * Keeps loopback ports in states where a client gets no answer. SilentProxy listens in its
 * constructor and leaves accepting to a thread, which ends at a deadline or when the destructor
 * signals an eventfd; that thread closes the listener and the held connections. ClosedPort just
 * binds a socket and keeps it until destruction.
 */
#include "support/dead_ends.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/loopback.h"

namespace testsupport {

SilentProxy::SilentProxy(std::chrono::milliseconds lifetime) {
    m_listener = boundLoopbackSocket(m_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_listener < 0 || m_wake < 0 || ::listen(m_listener, 64) != 0) {
        // Closed by hand, as the destructor does not run when a constructor throws.
        if (m_listener >= 0) ::close(m_listener);
        if (m_wake >= 0) ::close(m_wake);
        throw std::runtime_error("the silent proxy could not listen on 127.0.0.1");
    }
    const auto end = std::chrono::steady_clock::now() + lifetime;
    m_thread = std::thread([this, end] { hold(end); });
}

SilentProxy::~SilentProxy() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof(one));
    // The join comes before m_wake is closed, because the thread may still be polling it.
    m_thread.join();
    ::close(m_wake);
}

std::string SilentProxy::address() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void SilentProxy::hold(std::chrono::steady_clock::time_point end) {
    std::vector<int> held;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready[] = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // The cap keeps the value within poll's int; the loop then works out the rest, so 150000
        // ms is waited as 60000, 60000 and 30000.
        const auto wait = std::min<std::chrono::milliseconds::rep>(left.count(), 60000);
        if (::poll(ready, 2, static_cast<int>(wait)) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready[1].revents != 0) break;
        if (ready[0].revents & POLLIN) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                held.push_back(connection);
                ++m_connections;
            }
        }
    }
    ::close(m_listener);
    for (const int connection : held) {
        // Closed with the request unread, the socket would reset the
        // connection; read, the client sees an orderly end.
        char buffer[4096];
        // MSG_DONTWAIT ends the loop once nothing is buffered, even if the client keeps its side
        // open.
        while (::recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        }
        ::close(connection);
    }
}

ClosedPort::ClosedPort() {
    m_socket = boundLoopbackSocket(m_port);
    if (m_socket < 0) throw std::runtime_error("no free port on 127.0.0.1");
}

ClosedPort::~ClosedPort() {
    ::close(m_socket);
}

std::string ClosedPort::address() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

}  // namespace testsupport
