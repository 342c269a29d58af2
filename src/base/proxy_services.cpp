#include "base/proxy_services.h"

#include "platform/environment.h"

namespace base {
namespace {

// A PAC script or WPAD search that takes longer is not waited for.
constexpr std::chrono::milliseconds kDesktopLookupLimit{3000};

}  // namespace

const ProxyServices& ProxyServices::program() {
    // Lives until the process ends: requests of detached threads may still
    // run while static objects are destroyed, and a desktop lookup that never
    // ends must not hold up the exit.
    static const auto* services = new ProxyServices{
        std::make_shared<SystemProxyResolver>(platform::processEnvironment(), kDesktopLookupLimit),
        std::make_shared<ProxySignIn>(), std::make_shared<NetworkJournal>()};
    return *services;
}

}  // namespace base
