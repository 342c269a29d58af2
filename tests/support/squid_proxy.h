// squid from Debian on a free 127.0.0.1 port, for tests of a client behind a
// proxy we did not write: open, or asking for Basic, Digest or NTLM sign-in,
// or refusing everyone. It caches nothing, lets CONNECT reach the test's own
// ports, and alone knows the host name kHost (127.0.0.1), so a request for
// that name that succeeds went through it. It runs as one foreground process
// and is stopped with the object. When squid is missing or does not start,
// failure() says why and the test skips with that text.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

class SquidProxy {
  public:
    enum class Mode {
        Open,       // anyone may use it
        Basic,      // Basic sign-in as user() with password()
        Digest,     // Digest sign-in as user() with password()
        Ntlm,       // NTLM sign-in; squid's test helper takes any user and password
        RefuseAll,  // asks for Basic sign-in and accepts no one: 407 to everything
    };

    // Resolves to 127.0.0.1 inside squid only; direct requests fail on the name.
    static constexpr const char* kHost = "services.proxied.test";

    // connectPorts: the ports CONNECT may reach (others get 403, as from a
    // squid that allows 443 only); empty lets it reach any port.
    explicit SquidProxy(Mode mode = Mode::Open, std::vector<int> connectPorts = {});
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    // Empty while squid runs; otherwise why it does not.
    const std::string& failure() const { return m_failure; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT", for CURLOPT_PROXY
    std::string address() const;
    // The one account of the Basic and Digest modes; RefuseAll refuses it too.
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }

    // "http://services.proxied.test:PORT/path": a loopback server's address
    // that only the proxy can reach.
    static std::string proxiedUrl(int port, const std::string& path = "/");

    // The requests squid has finished so far, one line each:
    //   "METHOD URL STATUS RESULT USER", e.g.
    //   "GET http://services.proxied.test:4711/a 200 TCP_MISS tester"
    //   "CONNECT services.proxied.test:4711 407 TCP_DENIED -"
    // A tunnel is logged when it closes, i.e. once the client has let go of
    // the connection.
    std::vector<std::string> accessLog() const;
    // The log once a line contains text, waiting a few seconds at most for it.
    std::vector<std::string> awaitAccessLog(const std::string& text) const;

  private:
    bool start();
    void stop();
    bool writeFiles();
    void writeConfig() const;
    bool waitUntilAnswering();
    std::string output() const;

    TempDir m_work;
    Mode m_mode;
    std::vector<int> m_connectPorts;
    std::string m_user = "tester";
    std::string m_password = "proxy-secret";
    std::string m_runAs;    // the user squid switches to when started as root
    std::string m_service;  // squid's name for its shared memory
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_failure;
};

}  // namespace testsupport
