// nginx from Debian on a free 127.0.0.1 port, for tests against a server we
// did not write: TLS with a certificate from a test CA made for the run,
// HTTP/2 on, relative redirects, and whatever locations the test adds. It
// runs as one foreground process of the test's user and is stopped with the
// object. When nginx is missing or does not start, failure() says why and
// the test skips with that text.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// One request as nginx logged it.
struct NginxRequest {
    std::string method;
    std::string uri;
    int status = 0;
    std::string protocol;     // "HTTP/1.1", "HTTP/2.0"
    std::string range;        // the Range header, "-" when none
    long long bytesSent = 0;  // of the body
    std::string ifRange;      // the If-Range header as logged (quotes as \x22), "-" when none
};

class NginxServer {
  public:
    // Serves the files below root; locations is server-block text added
    // after the defaults (for example "location /slow/ { limit_rate 1m; }").
    NginxServer(std::filesystem::path root, std::string locations);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Empty while nginx runs; otherwise why it does not.
    const std::string& failure() const { return m_failure; }
    // "https://127.0.0.1:PORT"
    std::string origin() const;
    // The test CA's certificate (PEM), the one root the server's chain needs.
    std::filesystem::path caFile() const { return m_work / "certs" / "ca.pem"; }
    // Every request served so far, in order.
    std::vector<NginxRequest> requests() const;

  private:
    bool start();
    void stop();
    void writeConfig() const;
    bool waitUntilListening();

    TempDir m_work;
    std::filesystem::path m_root;
    std::string m_locations;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_failure;
};

}  // namespace testsupport
