/*
 * Decides from the interface flags whether the machine is connected; the test is separate from the
 * system query, so it also runs on a given list.
 */
#include "platform/network.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <vector>

namespace platform {

bool anyInterfaceAlive(std::span<const InterfaceState> interfaces) {
    for (const auto& interface : interfaces) {
        const bool alive = (interface.flags & IFF_UP) && (interface.flags & IFF_RUNNING);
        if (alive && !(interface.flags & IFF_LOOPBACK)) return true;
    }
    return false;
}

bool isNetworkAlive() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    std::vector<InterfaceState> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // The name is copied because freeifaddrs releases the list's strings before the test runs.
        interfaces.push_back({entry->ifa_name ? entry->ifa_name : "", entry->ifa_flags});
    }
    freeifaddrs(list);
    return anyInterfaceAlive(interfaces);
}

}  // namespace platform
