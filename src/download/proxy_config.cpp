#include "download/proxy_config.h"

#include <easylogging++.h>

#include <string>

namespace {

// "http://user:secret@host:3128" -> "http://host:3128": credentials never
// reach the log.
std::string withoutCredentials(const std::string& proxy) {
    const auto schemeEnd = proxy.find("://");
    const auto authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const auto authorityEnd = proxy.find_first_of("/?#", authorityStart);
    const auto at =
        proxy.rfind('@', authorityEnd == std::string::npos ? proxy.size() : authorityEnd);
    if (at == std::string::npos || at < authorityStart) return proxy;
    return proxy.substr(0, authorityStart) + proxy.substr(at + 1);
}

std::string firstSet(const platform::EnvironmentLookup& env, const char* lower, const char* upper) {
    auto value = env(lower);
    if (!value || value->empty()) value = env(upper);
    return value ? *value : std::string();
}

}  // namespace

void GetIEProxyConfig(const platform::EnvironmentLookup& env) {
    const std::string http = withoutCredentials(firstSet(env, "http_proxy", "HTTP_PROXY"));
    const std::string https = withoutCredentials(firstSet(env, "https_proxy", "HTTPS_PROXY"));
    const std::string bypass = firstSet(env, "no_proxy", "NO_PROXY");
    // Reading the environment cannot fail; there is no automatic
    // configuration address on this platform.
    LOG(INFO) << " Get proxy: " << 1 << ", " << 0;
    if (!http.empty() || !https.empty()) {
        std::string servers;
        if (!http.empty()) servers += "http=" + http;
        if (!https.empty()) servers += (servers.empty() ? "" : ";") + std::string("https=") + https;
        LOG(INFO) << " Proxy info2: " << servers;
    }
    if (!bypass.empty()) LOG(INFO) << " Proxy info3: " << bypass;
}
