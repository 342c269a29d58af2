#include "base/proxy_resolver.h"

#include <easylogging++.h>
#include <proxy.h>

#include <algorithm>
#include <future>

#include "base/proxy_environment.h"
#include "base/url_parts.h"

namespace base {

struct DesktopProxyLookup::Question {
    std::string address;
    std::promise<std::vector<std::string>> answer;
};

namespace {

// One factory for the process, never freed: freeing it unloads libproxy's PAC
// engine, whose thread-exit handlers then point into unmapped code.
pxProxyFactory* sharedFactory() {
    static pxProxyFactory* const factory = px_proxy_factory_new();
    return factory;
}

std::vector<std::string> askLibproxy(pxProxyFactory* factory, const std::string& address) {
    std::vector<std::string> proxies;
    char** answer = factory ? px_proxy_factory_get_proxies(factory, address.c_str()) : nullptr;
    if (answer == nullptr) return proxies;
    for (char** entry = answer; *entry != nullptr; ++entry) proxies.emplace_back(*entry);
    px_proxy_factory_free_proxies(answer);
    return proxies;
}

std::string cacheKey(const UrlParts& parts) {
    return parts.scheme + "://" + parts.host + ":" + parts.port;
}

}  // namespace

DesktopProxyLookup::DesktopProxyLookup() : m_thread([this] { serve(); }) {}

DesktopProxyLookup::~DesktopProxyLookup() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DesktopProxyLookup::serve() {
    for (;;) {
        std::shared_ptr<Question> question;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_questions.empty(); });
            if (m_stopping) return;
            question = m_questions.front();
            m_questions.pop_front();
            m_busySince = std::chrono::steady_clock::now();
        }
        question->answer.set_value(askLibproxy(sharedFactory(), question->address));
        std::lock_guard lock(m_mutex);
        m_busySince.reset();
    }
}

std::optional<std::vector<std::string>> DesktopProxyLookup::proxiesFor(
    const std::string& address, std::chrono::milliseconds limit) {
    auto question = std::make_shared<Question>();
    question->address = address;
    auto answer = question->answer.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_busySince && std::chrono::steady_clock::now() - *m_busySince > limit)
            return std::nullopt;
        m_questions.push_back(question);
    }
    m_wake.notify_one();
    if (answer.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

std::optional<std::string> curlProxyFromLibproxy(const std::string& proxy) {
    constexpr std::string_view kDirect = "direct://";
    constexpr std::string_view kSocks = "socks://";
    if (proxy == kDirect) return std::string();
    if (proxy.rfind(kSocks, 0) == 0) return "socks5://" + proxy.substr(kSocks.size());
    for (const char* scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://",
                               "socks5h://"}) {
        if (proxy.rfind(scheme, 0) == 0) return proxy;
    }
    return std::nullopt;
}

namespace {

// Where the account of "scheme://user:secret@host:port" ends: the last '@',
// since a password may hold '/', '?' or '#' unescaped.
std::optional<std::size_t> accountEnd(const std::string& proxy) {
    const auto at = proxy.rfind('@');
    if (at == std::string::npos) return std::nullopt;
    return at;
}

std::size_t authorityStart(const std::string& proxy) {
    const auto schemeEnd = proxy.find("://");
    return schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
}

}  // namespace

bool proxyCarriesAccount(const std::string& proxy) {
    const auto end = accountEnd(proxy);
    return end && *end >= authorityStart(proxy);
}

std::string proxyForLog(const std::string& proxy) {
    if (proxy.empty()) return "direct";
    if (!proxyCarriesAccount(proxy)) return proxy;
    return proxy.substr(0, authorityStart(proxy)) + proxy.substr(*accountEnd(proxy) + 1);
}

SystemProxyResolver::SystemProxyResolver(platform::EnvironmentLookup env,
                                         std::chrono::milliseconds desktopLimit)
    : m_env(std::move(env)), m_desktopLimit(desktopLimit) {}

ProxyChoice SystemProxyResolver::resolve(const std::string& address) {
    const auto parts = urlParts(address);
    if (!parts) return ProxyChoice{};
    const std::string key = cacheKey(*parts);
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_cache.find(key); found != m_cache.end()) return found->second;
    }
    ProxyChoice choice = choose(address, parts->scheme, parts->host);
    // A desktop that did not answer in time may answer the next request.
    if (choice.source == ProxySource::None) return choice;
    std::lock_guard lock(m_mutex);
    return m_cache.try_emplace(key, std::move(choice)).first->second;
}

ProxyChoice SystemProxyResolver::choose(const std::string& address, const std::string& scheme,
                                        const std::string& host) {
    if (const auto fromEnvironment = proxyFromEnvironment(scheme, host, m_env))
        return ProxyChoice{{fromEnvironment->proxy},
                           ProxySource::Environment,
                           fromEnvironment->variable};
    const auto answer = m_desktop.proxiesFor(address, m_desktopLimit);
    if (!answer) {
        LOG(INFO) << " Proxy settings of the desktop did not answer in time for " << host
                  << "; going direct";
        return ProxyChoice{{""}, ProxySource::None, "desktop settings did not answer"};
    }
    ProxyChoice choice{{}, ProxySource::Desktop, "desktop settings"};
    for (const std::string& proxy : *answer) {
        const auto usable = curlProxyFromLibproxy(proxy);
        if (!usable) continue;
        if (std::find(choice.proxies.begin(), choice.proxies.end(), *usable) ==
            choice.proxies.end())
            choice.proxies.push_back(*usable);
    }
    if (choice.proxies.empty()) choice.proxies.emplace_back();
    return choice;
}

void SystemProxyResolver::worked(const std::string& address, const std::string& proxy) {
    const auto parts = urlParts(address);
    if (!parts) return;
    const std::string key = cacheKey(*parts);
    std::lock_guard lock(m_mutex);
    const auto found = m_cache.find(key);
    if (found == m_cache.end()) return;
    auto& proxies = found->second.proxies;
    const auto used = std::find(proxies.begin(), proxies.end(), proxy);
    if (used != proxies.end()) std::rotate(proxies.begin(), used, used + 1);
}

}  // namespace base
