// A bare HTTP server on 127.0.0.1 for checks the demo services cannot make
// (request headers, echoes, redirects, cookies).
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
  public:
    // Register handlers on server() first.
    bool start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) return false;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() is lost if it comes before the accept loop runs; bounded wait.
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_server.is_running();
    }
    ~LoopbackServer() {
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }

    httplib::Server& server() { return m_server; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace testsupport
