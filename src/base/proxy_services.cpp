#include "base/proxy_services.h"

#include <atomic>

#include "platform/environment.h"

namespace base {
namespace {

// A PAC script or WPAD search that takes longer is not waited for.
constexpr std::chrono::milliseconds kDesktopLookupLimit{3000};

std::atomic<const ProxyServices*>& sharedServices() {
    static std::atomic<const ProxyServices*> shared{nullptr};
    return shared;
}

}  // namespace

const ProxyServices& ProxyServices::program() {
    if (const ProxyServices* shared = sharedServices().load()) return *shared;
    // Lives until the process ends: requests of detached threads may still
    // run while static objects are destroyed, and a desktop lookup that never
    // ends must not hold up the exit.
    static const auto* services = new ProxyServices{
        std::make_shared<SystemProxyResolver>(platform::processEnvironment(), kDesktopLookupLimit),
        std::make_shared<ProxySignIn>(), std::make_shared<NetworkJournal>()};
    return *services;
}

void ProxyServices::share(const ProxyServices& services) { sharedServices().store(&services); }

}  // namespace base
