#include "download/proxy_config.h"

#include <easylogging++.h>

#include <initializer_list>
#include <string>

#include "base/proxy_resolver.h"

namespace {

std::string firstSet(const platform::EnvironmentLookup& env, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto value = env(name);
        if (value && !value->empty()) return *value;
    }
    return {};
}

std::string shown(const std::string& proxy) { return proxy.empty() ? proxy : base::proxyForLog(proxy); }

}  // namespace

void GetIEProxyConfig(const platform::EnvironmentLookup& env) {
    // The spellings libcurl honours: "HTTP_PROXY" is not one of them.
    const std::string http = shown(firstSet(env, {"http_proxy", "all_proxy", "ALL_PROXY"}));
    const std::string https =
        shown(firstSet(env, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}));
    const std::string bypass = firstSet(env, {"no_proxy", "NO_PROXY"});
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
