// Stopping the product's background service: a systemd unit, asked over
// D-Bus of the machine's service manager or of the user's own.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// How a stop went, by the numbers the installer has always used; only
// logged, never a reason to stop the installation.
enum class ServiceStopResult : int {
    Done = 0,         // stopped, or was not running
    NoManager = 1,    // the service manager could not be reached
    NoService = 2,    // no such unit is loaded
    NoStatus = 3,     // its state could not be read
    StopRefused = 4,  // the stop was refused
};

// Whose service manager is asked: the machine's or the user's own.
enum class ServiceScope { System, User };

struct ServiceManager {
    ServiceScope scope = ServiceScope::System;
    std::string busAddress;  // "unix:path=..."; empty: the scope's usual bus
};

// The unit of a service called name.
std::string serviceUnit(const std::string& name);

// Stops serviceUnit(name) when it is active and waits until it is inactive
// or failed, at most `limit`. The manager may ask the desktop's
// authorisation agent whether the user may stop it.
ServiceStopResult stopService(const std::string& name, const ServiceManager& manager,
                              std::chrono::milliseconds limit);

}  // namespace platform
