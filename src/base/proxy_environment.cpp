/*
 * Chooses a proxy from environment variables. The exemption list is consulted first, then the
 * variables for the request's scheme, then the general ones. The result has three forms: nullopt
 * when the environment says nothing, an empty proxy when it decides on a direct connection, and
 * otherwise the proxy with the name of the variable it came from.
 */
#include "base/proxy_environment.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace base {
namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string uppered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> setValue(const platform::EnvironmentLookup& env,
                                    const std::string& name) {
    auto value = env(name);
    // A blank variable counts as unset. The value is returned untrimmed, so callers trim it
    // themselves.
    if (value && !trimmed(*value).empty()) return value;
    return std::nullopt;
}

// Every variable that makes the environment the source of the choice; an
// "HTTP_PROXY" that libcurl ignores for http still says the user set one.
constexpr std::array kProxyVariables = {"http_proxy", "HTTP_PROXY", "https_proxy",
                                        "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

bool matchesEntry(std::string_view entry, const std::string& host) {
    if (entry.empty()) return false;
    if (entry.front() == '.') entry.remove_prefix(1);
    if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
    const std::string name = lowered(entry);
    if (name.empty()) return false;
    if (host == name) return true;
    return host.size() > name.size() && host.compare(host.size() - name.size(), name.size(), name) == 0 &&
           host[host.size() - name.size() - 1] == '.';
}

}  // namespace

bool exemptedByNoProxy(const std::string& noProxy, const std::string& host) {
    const std::string_view list = trimmed(noProxy);
    // The star works only as the whole list, not as one entry among others.
    if (list == "*") return true;
    std::string name = lowered(host);
    // An IPv6 host such as "[::1]" is compared without its brackets.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further separator, end becomes list.size() and the next start lies beyond it,
        // which ends the loop. In "a, b" the comma and space enclose an empty entry, which
        // matchesEntry rejects.
        const std::size_t end = std::min(list.find_first_of(", ", start), list.size());
        if (matchesEntry(list.substr(start, end - start), name)) return true;
        start = end + 1;
    }
    return false;
}

std::optional<EnvironmentProxy> proxyFromEnvironment(const std::string& scheme,
                                                     const std::string& host,
                                                     const platform::EnvironmentLookup& env) {
    // no_proxy holds for the desktop's proxies as well.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const auto list = setValue(env, name);
        if (!list) continue;
        if (exemptedByNoProxy(*list, host)) return EnvironmentProxy{"", name};
        // The first list that is set decides alone: NO_PROXY is not read when no_proxy has a
        // value, even if that value does not match.
        break;
    }
    const bool anySet = std::any_of(kProxyVariables.begin(), kProxyVariables.end(),
                                    [&env](const char* name) { return setValue(env, name); });
    if (!anySet) return std::nullopt;
    const std::string lower = lowered(scheme) + "_proxy";
    // Order is precedence. For https it is https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY.
    std::vector<std::string> names{lower};
    // libcurl leaves "HTTP_PROXY" alone: CGI programs get it from a request header.
    if (lowered(scheme) != "http") names.push_back(uppered(lower));
    names.insert(names.end(), {"all_proxy", "ALL_PROXY"});
    for (const std::string& name : names) {
        if (const auto proxy = setValue(env, name))
            return EnvironmentProxy{std::string(trimmed(*proxy)), name};
    }
    // Reached when only variables for other cases are set, such as https_proxy for an http
    // request; the environment still decides, with no proxy.
    return EnvironmentProxy{"", "environment"};
}

}  // namespace base
