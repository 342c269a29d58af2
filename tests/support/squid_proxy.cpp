/*
 * Runs a real squid as a child process, with its files in one temporary folder, and reads back
 * what it logged. The constructor checks that the programs are there, writes the password and host
 * files once, then calls start() until one attempt succeeds. An attempt picks a port and a service
 * name, writes the configuration for them, forks, and polls the port until squid refuses the
 * readiness request. Setup problems end up in m_failure instead of being thrown, and stop() serves
 * both a failed attempt and the destructor.
 */
#include "support/squid_proxy.h"

#include <crypt.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "support/file_text.h"
#include "support/loopback.h"

namespace testsupport {
namespace {

constexpr const char* kSquid = "/usr/sbin/squid";
constexpr const char* kHelpers = "/usr/lib/squid/";
// Requests for this name are refused by squid itself and not logged: an
// answer to one shows that our squid, not some other program, has the port.
constexpr const char* kReadyHost = "ready.squid.test";
// A free port can be taken by another process before squid binds it, so a further attempt starts
// over with a new port.
constexpr int kStartAttempts = 3;
// Applies to one attempt: a squid that runs but never answers costs about 10 s each time, so about
// 30 s over three attempts.
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kLogWait = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(20);
// squid names its shared memory segments after its service name, the same
// for every squid unless given: each of ours has its own.
std::atomic<int> g_instances{0};

// nullptr means that the mode needs no helper, so the constructor skips its check. RefuseAll
// shares the helper of Basic; the two differ only in the password file that writeConfig() names.
const char* helperFor(SquidProxy::Mode mode) {
    switch (mode) {
        case SquidProxy::Mode::Open:
            return nullptr;
        case SquidProxy::Mode::Basic:
        case SquidProxy::Mode::RefuseAll:
            return "basic_ncsa_auth";
        case SquidProxy::Mode::Digest:
            return "digest_file_auth";
        case SquidProxy::Mode::Ntlm:
            return "ntlm_fake_auth";
    }
    return nullptr;
}

// The reply to the readiness request, or "" when there was none in time.
std::string askReady(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The limit of one second holds for each recv(), so a program that accepts the connection but
    // stays silent cannot block the polling loop.
    const timeval limit{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    const sockaddr_in address = loopbackAddress(port);
    std::string reply;
    // Until squid listens, the connection is refused and the reply stays empty, which the caller
    // takes as "try again".
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = std::string("GET http://") + kReadyHost + "/ HTTP/1.0\r\n\r\n";
        ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // The reply may arrive in pieces, so the end of the headers is searched in all that has
        // been collected. The size bound ends the loop for a peer that never sends a blank line.
        while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < 65536) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(client);
    return reply;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none. A last
// line without its newline is returned as well.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    return result;
}

}  // namespace

// Each early return leaves m_pid at -1 and m_service empty, so the destructor has nothing to stop.
SquidProxy::SquidProxy(Mode mode, std::vector<int> connectPorts)
    : m_mode(mode), m_connectPorts(std::move(connectPorts)) {
    if (::access(kSquid, X_OK) != 0) {
        m_failure = "squid is not installed (Debian package squid; scripts/setup.sh installs it)";
        return;
    }
    if (const char* helper = helperFor(m_mode);
        helper != nullptr && ::access((std::string(kHelpers) + helper).c_str(), X_OK) != 0) {
        m_failure = std::string("squid's helper ") + kHelpers + helper + " is missing";
        return;
    }
    if (!writeFiles()) return;
    // The attempt count is tested first, so start() runs three times at most. After the last
    // failure m_failure keeps that attempt's reason.
    for (int attempt = 0; attempt < kStartAttempts && !start(); ++attempt) {
    }
}

// The body runs before the members are destroyed, so squid is dead by the time m_work removes the
// folder it writes to.
SquidProxy::~SquidProxy() {
    stop();
}

std::string SquidProxy::address() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string SquidProxy::proxiedUrl(int port, const std::string& path) {
    return std::string("http://") + kHost + ":" + std::to_string(port) + path;
}

// Must run before start(), since the configuration refers to these files. The ownership change
// comes last so that it covers every file written here.
bool SquidProxy::writeFiles() {
    m_work.write("hosts", std::string("127.0.0.1 ") + kHost + "\n");
    // basic_ncsa_auth checks with the system's crypt(), which knows SHA-512.
    crypt_data data{};
    // The returned hash points into data, so it has to be used while data is in scope.
    const char* hash = ::crypt_r(m_password.c_str(), "$6$qhsquid$", &data);
    // On failure crypt_r() may return a string starting with "*" instead of null, hence the look
    // at the first character.
    if (hash == nullptr || hash[0] != '$') {
        m_failure = "crypt() could not hash the proxy password";
        return false;
    }
    m_work.write("basic.passwd", m_user + ":" + hash + "\n");
    m_work.write("empty.passwd", "");
    // Digest sign-in is computed from the password itself, so the one-way hash of the Basic file
    // would be of no use here.
    m_work.write("digest.passwd", m_user + ":" + m_password + "\n");

    // Started as root, squid and its helpers run as an unprivileged user,
    // who must be able to write the logs and read the password files.
    if (::geteuid() == 0) {
        const passwd* account = ::getpwnam("proxy");
        if (account == nullptr) account = ::getpwnam("nobody");
        if (account == nullptr) {
            m_failure = "squid would run as root: there is no user proxy or nobody";
            return false;
        }
        // A non-empty m_runAs also makes writeConfig() emit cache_effective_user, so squid
        // switches to the same account that gets the files.
        m_runAs = account->pw_name;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_work.path()))
            if (::chown(entry.path().c_str(), account->pw_uid, account->pw_gid) != 0)
                error = std::error_code(errno, std::generic_category());
        // The iterator above visits only what is inside the folder. mkdtemp() made the folder
        // itself accessible to its owner alone, so without this step the other account could not
        // enter it.
        if (::chown(m_work.path().c_str(), account->pw_uid, account->pw_gid) != 0)
            error = std::error_code(errno, std::generic_category());
        if (error) {
            m_failure =
                "the squid folder could not be given to " + m_runAs + ": " + error.message();
            return false;
        }
    }
    return true;
}

bool SquidProxy::start() {
    m_port = freeLoopbackPort();
    // The process id separates test programs running side by side, the counter the instances and
    // attempts within one: "qhsquid4711n2" is the second start in process 4711.
    m_service = "qhsquid" + std::to_string(::getpid()) + "n" + std::to_string(++g_instances);
    writeConfig();
    // The strings are built before fork(), so the child only passes ready pointers to system calls
    // and allocates nothing, which matters when the test has other threads.
    const std::string config = (m_work / "squid.conf").string();
    const std::string out = (m_work / "squid.out").string();
    const std::string service = m_service;
    m_pid = ::fork();
    if (m_pid == 0) {
        // Its own group, so that stop() ends the helpers with it.
        ::setpgid(0, 0);
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        // The test's own sockets must not stay open in squid.
        ::close_range(3, ~0U, 0);
        ::execl(kSquid, kSquid, "-N", "-n", service.c_str(), "-d", "1", "-f", config.c_str(),
                nullptr);
        ::_exit(127);
    }
    // Parent and child both set the group, as either may run first; the group then exists before
    // stop() can signal it. If the child has already called exec, this call fails harmlessly.
    if (m_pid > 0) ::setpgid(m_pid, m_pid);
    // stop() comes before output(), so a squid that timed out is ended before its messages are
    // read.
    if (m_pid < 0 || !waitUntilAnswering()) {
        stop();
        m_failure = "squid did not start: " + output();
        return false;
    }
    // Drops the reason left by an earlier attempt, because an empty failure() means that squid
    // runs.
    m_failure.clear();
    return true;
}

bool SquidProxy::waitUntilAnswering() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string reply = askReady(m_port);
        // Both signs are needed: the 403 comes from the "deny ready" rule, and the word squid
        // tells it from another server's refusal.
        if (reply.rfind("HTTP/1.1 403", 0) == 0 && reply.find("squid") != std::string::npos)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The process has been reaped and its id may be reused, so stop() must not signal it
            // any more.
            m_pid = -1;  // ended: the port was taken, or the configuration is wrong
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

void SquidProxy::stop() {
    // squid's own shutdown takes a second or more; the log is written
    // unbuffered, so killing it loses nothing a test could still read. Its
    // shared memory is then left for us to remove.
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Empty when the constructor gave up before start(); there is no shared memory to look for
    // then.
    if (m_service.empty()) return;
    std::error_code error;
    // The "-" after the name keeps instances apart: "qhsquid50n1-" does not match a segment of
    // "qhsquid50n10".
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error))
        if (entry.path().filename().string().rfind(m_service + "-", 0) == 0)
            std::filesystem::remove(entry.path(), error);
}

// The order of the http_access lines matters, as squid applies the first that matches. Readiness
// is refused before any sign-in rule, so it gets 403 and not 407 in all modes.
void SquidProxy::writeConfig() const {
    const std::string work = m_work.path().string();
    std::ofstream config(m_work / "squid.conf", std::ios::trunc);
    config << "http_port 127.0.0.1:" << m_port << "\n"
           << "pid_filename none\n";
    if (!m_runAs.empty()) config << "cache_effective_user " << m_runAs << "\n";
    config << "visible_hostname squid.test\n"
           << "cache deny all\n"
           << "cache_mem 8 MB\n"
           << "acl ready dstdomain " << kReadyHost << "\n"
           << "logformat qh %rm %ru %>Hs %Ss %un\n"
           << "access_log stdio:" << work << "/access.log qh !ready\n"
           << "buffered_logs off\n"
           << "cache_log " << work << "/cache.log\n"
           << "cache_store_log none\n"
           << "coredump_dir " << work << "\n"
           << "netdb_filename none\n"
           << "pinger_enable off\n"
           << "shutdown_lifetime 0 seconds\n"
           // Idle connections to a test's server would delay its stopping.
           << "server_persistent_connections off\n"
           // No network here: names other than ours fail at once on 127.0.0.1.
           << "hosts_file " << work << "/hosts\n"
           << "dns_nameservers 127.0.0.1\n"
           << "dns_timeout 500 milliseconds\n"
           << "dns_retransmit_interval 250 milliseconds\n"
           << "http_access deny ready\n";
    // With {4711}, CONNECT to port 4712 is refused with 403 before sign-in is considered; other
    // methods are not affected.
    if (!m_connectPorts.empty()) {
        config << "acl connect_ports port";
        for (const int port : m_connectPorts) config << " " << port;
        config << "\nhttp_access deny CONNECT !connect_ports\n";
    }
    const std::string helpers = kHelpers;
    switch (m_mode) {
        case Mode::Open:
            config << "http_access allow all\n";
            // Returns here because the sign-in rules after the switch need an auth_param scheme,
            // which this mode does not set up.
            return;
        case Mode::Basic:
        case Mode::RefuseAll:
            config << "auth_param basic program " << helpers << "basic_ncsa_auth " << work
                   << (m_mode == Mode::Basic ? "/basic.passwd" : "/empty.passwd") << "\n"
                   << "auth_param basic realm qh test proxy\n"
                   << "auth_param basic children 2\n";
            break;
        case Mode::Digest:
            config << "auth_param digest program " << helpers << "digest_file_auth " << work
                   << "/digest.passwd\n"
                   << "auth_param digest realm qh test proxy\n"
                   << "auth_param digest children 2\n";
            break;
        case Mode::Ntlm:
            config << "auth_param ntlm program " << helpers << "ntlm_fake_auth\n"
                   << "auth_param ntlm children 2\n";
            break;
    }
    // A request without accepted credentials is answered with 407 by the proxy_auth check.
    config << "acl signed_in proxy_auth REQUIRED\n"
           << "http_access allow signed_in\n"
           << "http_access deny all\n";
}

std::string SquidProxy::output() const {
    // The end of squid's own messages holds the reason it stopped.
    const std::string text = fileText(m_work / "squid.out");
    constexpr std::size_t kTail = 2000;
    // For 5000 characters this gives "..." and the last 2000.
    return text.size() > kTail ? "..." + text.substr(text.size() - kTail) : text;
}

std::vector<std::string> SquidProxy::accessLog() const {
    return lines(fileText(m_work / "access.log"));
}

// Returns the latest log even when the text never came, so the caller still has to check for it.
std::vector<std::string> SquidProxy::awaitAccessLog(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + kLogWait;
    auto log = accessLog();
    // Captures log by reference, so each call searches the lines read last.
    const auto has = [&] {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    while (!has() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollStep);
        log = accessLog();
    }
    return log;
}

}  // namespace testsupport
