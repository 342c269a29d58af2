/*
 * Runs a real nginx as a child process for as long as the object lives. The constructor makes
 * certificates, then tries start() a few times; each try picks a port, writes a configuration for
 * it, forks and waits until a connection succeeds. m_pid is positive only while there is a child
 * to end and reap, and stop() relies on that. m_failure carries the outcome: empty after a
 * successful start, otherwise the reason. Requests are read back from the access log, whose format
 * writeConfig() sets and requests() parses.
 */
#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/file_text.h"

namespace testsupport {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
// More than one, since another process can take the port between freePort() and nginx binding it.
constexpr int kStartAttempts = 3;
constexpr auto kStartLimit = std::chrono::seconds(10);

// A port the kernel had free a moment ago.
int freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    // The port in the address is still 0, which asks the kernel to choose one; getsockname then
    // reads the choice back.
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(probe);
    // Still 0 when binding or reading back failed.
    return port;
}

// Completes only the TCP connection, with no TLS handshake and no request, so the probe leaves no
// line for requests() to find.
bool accepts(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(client);
    return connected;
}

}  // namespace

NginxServer::NginxServer(std::filesystem::path root, std::string locations)
    : m_root(std::move(root)), m_locations(std::move(locations)) {
    if (::access(kNginx, X_OK) != 0) {
        m_failure =
            "nginx is not installed (Debian package nginx-light; scripts/setup.sh "
            "installs it)";
        return;
    }
    const std::string certs = (m_work / "certs").string();
    // The single quotes keep the shell from splitting paths that hold blanks.
    const std::string make = "bash '" QH_MAKE_TLS_CERTS "' '" + certs + "'";
    if (std::system(make.c_str()) != 0) {
        m_failure = "the test certificates could not be made (is openssl installed?)";
        return;
    }
    std::filesystem::create_directories(m_work / "tmp");
    // The body is empty because start() does the work in the condition. A failed try leaves its
    // reason in m_failure, and a later success clears it.
    for (int attempt = 0; attempt < kStartAttempts && !start(); ++attempt) {
    }
}

NginxServer::~NginxServer() {
    // Runs before the members are destroyed, so nginx has ended while m_work still exists.
    stop();
}

std::string NginxServer::origin() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

bool NginxServer::start() {
    // Chosen anew on each try, and before writeConfig(), which puts it into the listen line.
    m_port = freePort();
    writeConfig();
    const std::string prefix = m_work.path().string() + "/";
    const std::string config = (m_work / "nginx.conf").string();
    const std::string errorLog = (m_work / "error.log").string();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Truncated on each try, so that a failure quotes only the output of the latest one.
        const int output =
            ::open((m_work / "nginx.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", config.c_str(), "-e", errorLog.c_str(),
                nullptr);
        ::_exit(127);
    }
    // After a failed fork m_pid is -1 and stop() does nothing; after a timeout it ends the child,
    // so the next try starts without it.
    if (m_pid < 0 || !waitUntilListening()) {
        stop();
        m_failure = "nginx did not start: " + testsupport::fileText(m_work / "nginx.out") +
                    testsupport::fileText(m_work / "error.log");
        return false;
    }
    m_failure.clear();
    return true;
}

bool NginxServer::waitUntilListening() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Tried before the child's state is looked at, so a server that is up returns without a
        // pause.
        if (accepts(m_port)) return true;
        int status = 0;
        // WNOHANG makes this return 0 while the child runs; the pid comes back only once it has
        // ended, and that call also reaps it.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;  // ended: the port was taken, or the configuration is wrong
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void NginxServer::stop() {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    // The pid is reaped and may be given to another process, so a second stop() must not use it.
    m_pid = -1;
}

void NginxServer::writeConfig() const {
    const std::string work = m_work.path().string();
    const std::string tmp = work + "/tmp";
    // Closed when the function returns, so the whole text is on disk before start() forks nginx.
    std::ofstream config(m_work / "nginx.conf");
    // One process, no user switch: it runs as the test does and can read its files.
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << work << "/nginx.pid;\n"
           << "events { worker_connections 512; }\n"
           << "http {\n"
           << "    log_format qh '$request_method $uri $status $server_protocol $body_bytes_sent "
              "\"$http_range\" $http_if_range';\n"
           << "    access_log " << work << "/access.log qh;\n"
           << "    client_body_temp_path " << tmp << ";\n"
           << "    proxy_temp_path " << tmp << ";\n"
           << "    fastcgi_temp_path " << tmp << ";\n"
           << "    uwsgi_temp_path " << tmp << ";\n"
           << "    scgi_temp_path " << tmp << ";\n"
           << "    default_type application/octet-stream;\n"
           << "    server {\n"
           << "        listen 127.0.0.1:" << m_port << " ssl http2;\n"
           << "        ssl_certificate " << work << "/certs/server.pem;\n"
           << "        ssl_certificate_key " << work << "/certs/server.key;\n"
           << "        root " << m_root.string() << ";\n"
           << "        absolute_redirect off;\n"
           << "        keepalive_requests 100000;\n"
           << m_locations << "\n"
           << "    }\n"
           << "}\n";
}

std::vector<NginxRequest> NginxServer::requests() const {
    std::vector<NginxRequest> requests;
    std::istringstream log(testsupport::fileText(m_work / "access.log"));
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        NginxRequest request;
        // In the order of the log_format in writeConfig(), which differs from the order of the
        // struct's members; the two places must change together.
        fields >> request.method >> request.uri >> request.status >> request.protocol >>
            request.bytesSent;
        // A quoted range, then the If-Range value, which holds blanks when it is a date.
        fields >> std::ws;
        // For a line ending in "bytes=0-99" and a dash, this takes the 12 characters up to the
        // blank, quotes included; the substr below keeps the 10 between them, and the dash is left
        // for ifRange.
        std::getline(fields, request.range, ' ');
        if (request.range.size() >= 2)
            request.range = request.range.substr(1, request.range.size() - 2);
        std::getline(fields, request.ifRange);
        requests.push_back(request);
    }
    return requests;
}

}  // namespace testsupport
