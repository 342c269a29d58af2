// Proxy services of a test's own, so that no answer cached for the process
// leaks from one test into the next.
#pragma once

#include <chrono>
#include <memory>

#include "base/proxy_services.h"

namespace testsupport {

// Without variables the desktop's settings decide, through libproxy.
inline base::ProxyServices proxyServicesFor(platform::EnvironmentLookup environment) {
    constexpr std::chrono::seconds kDesktopLimit{5};
    return base::ProxyServices{
        std::make_shared<base::SystemProxyResolver>(std::move(environment), kDesktopLimit),
        std::make_shared<base::ProxySignIn>(), std::make_shared<base::NetworkJournal>()};
}

}  // namespace testsupport
