// Runs a prepared transfer the way every request of the program runs: through
// the proxies the resolver chooses, tried in order, signing in when a proxy
// asks, within the thread's transfer budget, and noting the outcome.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>

#include "base/proxy_services.h"

namespace base {

// restart undoes what a refused attempt left in the caller's sinks before
// the transfer runs again; it may be empty when nothing is kept.
CURLcode performProxied(CURL* handle, const std::string& address, const ProxyServices& services,
                        const std::function<void()>& restart = {});

}  // namespace base
