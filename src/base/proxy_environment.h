// The proxy the environment variables choose for an address, by the rules
// libcurl itself applies to them: "<scheme>_proxy" (upper case too, except
// for http), then "all_proxy"/"ALL_PROXY"; "no_proxy"/"NO_PROXY" exempts
// hosts.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace base {

struct EnvironmentProxy {
    // Empty: direct.
    std::string proxy;
    // The variable that decided, for the log ("https_proxy", "no_proxy", ...).
    std::string variable;
};

// Nothing when no proxy variable is set at all and no_proxy does not exempt
// the host, so that the desktop's settings decide.
std::optional<EnvironmentProxy> proxyFromEnvironment(const std::string& scheme,
                                                     const std::string& host,
                                                     const platform::EnvironmentLookup& env);

// Whether a "no_proxy" list exempts host: "*", exact names, domain suffixes
// (".example.com" or "example.com" both cover "a.example.com").
bool exemptedByNoProxy(const std::string& noProxy, const std::string& host);

}  // namespace base
