#include "download/proxy_config.h"

#include <easylogging++.h>

#include <string>

#include "base/proxy_environment.h"
#include "base/proxy_resolver.h"

namespace {

// The environment's proxy for a scheme by libcurl's rules, without account.
std::string environmentProxy(const char* scheme, const platform::EnvironmentLookup& env) {
    const auto chosen = base::proxyFromEnvironment(scheme, "", env);
    return chosen && !chosen->proxy.empty() ? base::proxyForLog(chosen->proxy) : std::string();
}

std::string noProxyList(const platform::EnvironmentLookup& env) {
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const auto list = env(name); list && !list->empty()) return *list;
    }
    return {};
}

}  // namespace

void GetIEProxyConfig(const platform::EnvironmentLookup& env) {
    const std::string http = environmentProxy("http", env);
    const std::string https = environmentProxy("https", env);
    const std::string bypass = noProxyList(env);
    // Reading the environment cannot fail. Each request's own proxy, from
    // the environment or the desktop, is logged when the request is made.
    LOG(INFO) << " Get proxy: " << 1 << ", " << 0;
    if (!http.empty() || !https.empty()) {
        std::string servers;
        if (!http.empty()) servers += "http=" + http;
        if (!https.empty()) servers += (servers.empty() ? "" : ";") + std::string("https=") + https;
        LOG(INFO) << " Proxy info2: " << servers;
    }
    if (!bypass.empty()) LOG(INFO) << " Proxy info3: " << bypass;
}
