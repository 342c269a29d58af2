// Whether the machine has a usable network connection at all.
#pragma once

#include <span>
#include <string>

namespace platform {

struct InterfaceState {
    std::string name;
    unsigned flags;  // IFF_* of getifaddrs
};

// True when an interface other than loopback is up and running.
bool anyInterfaceAlive(std::span<const InterfaceState> interfaces);

// The same test over the machine's interfaces; false when they cannot be read.
bool isNetworkAlive();

}  // namespace platform
