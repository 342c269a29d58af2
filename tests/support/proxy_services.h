// Proxy services of a test's own, so that no answer cached for the process
// leaks from one test into the next.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/proxy_services.h"

namespace testsupport {

// A resolver that answers one list for every address, as a PAC file may,
// and notes the proxies that worked. A download's workers ask it at once.
class FixedResolver : public base::ProxyResolver {
  public:
    explicit FixedResolver(std::vector<std::string> proxies) : m_proxies(std::move(proxies)) {}
    base::ProxyChoice resolve(const std::string&) override {
        return {m_proxies, base::ProxySource::Desktop, "desktop settings"};
    }
    void worked(const std::string&, const std::string& proxy) override {
        std::lock_guard lock(m_mutex);
        m_used.push_back(proxy);
    }
    std::vector<std::string> used() const {
        std::lock_guard lock(m_mutex);
        return m_used;
    }

  private:
    const std::vector<std::string> m_proxies;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_used;  // guarded by m_mutex
};

// Services of a fixed list: no environment, no desktop asked.
inline base::ProxyServices fixedProxyServices(std::vector<std::string> proxies = {""}) {
    return base::ProxyServices{std::make_shared<FixedResolver>(std::move(proxies)),
                               std::make_shared<base::ProxySignIn>(),
                               std::make_shared<base::NetworkJournal>()};
}

// Without variables the desktop's settings decide, through libproxy.
inline base::ProxyServices proxyServicesFor(platform::EnvironmentLookup environment) {
    constexpr std::chrono::seconds kDesktopLimit{5};
    return base::ProxyServices{
        std::make_shared<base::SystemProxyResolver>(std::move(environment), kDesktopLimit),
        std::make_shared<base::ProxySignIn>(), std::make_shared<base::NetworkJournal>()};
}

}  // namespace testsupport
