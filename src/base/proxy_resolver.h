// Which proxies a request goes through: the environment's variables first,
// then the desktop's settings (GNOME, KDE), a PAC file or WPAD through
// libproxy. Answers are kept per scheme, host and port for the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"

namespace base {

enum class ProxySource { Environment, Desktop, None };

struct ProxyChoice {
    // Tried in order; an empty entry means direct.
    std::vector<std::string> proxies{""};
    ProxySource source = ProxySource::None;
    // What decided, for the log: a variable's name or "desktop settings".
    std::string reason;
};

class ProxyResolver {
  public:
    virtual ~ProxyResolver() = default;
    // Any thread; never waits longer than the resolver's own bound.
    virtual ProxyChoice resolve(const std::string& address) = 0;
    // The proxy that served the address's host; later answers try it first.
    virtual void worked(const std::string& address, const std::string& proxy) = 0;
};

// libproxy's answers for one address at a time, on a thread of its own: a
// PAC script or a WPAD search may take long, and no caller may wait for it
// beyond its bound. Once one question has taken longer, later ones are not
// queued behind it. The thread is joined on destruction, so a lookup that
// may never end (a PAC server that keeps the connection open) must belong to
// an object that lives as long as the process.
class DesktopProxyLookup {
  public:
    DesktopProxyLookup();
    ~DesktopProxyLookup();
    DesktopProxyLookup(const DesktopProxyLookup&) = delete;
    DesktopProxyLookup& operator=(const DesktopProxyLookup&) = delete;

    // Nothing when libproxy did not answer within the limit.
    std::optional<std::vector<std::string>> proxiesFor(const std::string& address,
                                                       std::chrono::milliseconds limit);

  private:
    struct Question;
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Question>> m_questions;
    // When libproxy began on the question it works on now.
    std::optional<std::chrono::steady_clock::time_point> m_busySince;
    bool m_stopping = false;
    std::thread m_thread;
};

class SystemProxyResolver : public ProxyResolver {
  public:
    SystemProxyResolver(platform::EnvironmentLookup env, std::chrono::milliseconds desktopLimit);

    ProxyChoice resolve(const std::string& address) override;
    void worked(const std::string& address, const std::string& proxy) override;

  private:
    ProxyChoice choose(const std::string& address, const std::string& scheme,
                       const std::string& host);

    platform::EnvironmentLookup m_env;
    std::chrono::milliseconds m_desktopLimit;
    DesktopProxyLookup m_desktop;
    std::mutex m_mutex;
    std::map<std::string, ProxyChoice> m_cache;
};

// libproxy's words for a proxy in libcurl's: "direct://" is "", "socks://"
// is SOCKS5; nothing for what libcurl cannot use.
std::optional<std::string> curlProxyFromLibproxy(const std::string& proxy);

// Whether a proxy address carries an account ("http://user:secret@host:3128").
bool proxyCarriesAccount(const std::string& proxy);

// "http://user:secret@host:3128" -> "http://host:3128"; "" -> "direct".
std::string proxyForLog(const std::string& proxy);

}  // namespace base
