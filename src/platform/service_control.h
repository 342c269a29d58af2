// Stopping the product's background service: a systemd unit, asked over
// D-Bus as the service control manager would be.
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

// Stops "<name>.service" when it is active and waits until it is inactive
// or failed, at most `limit`. busAddress names the bus ("unix:path=...");
// empty means the system bus.
ServiceStopResult stopService(const std::string& name, const std::string& busAddress,
                              std::chrono::milliseconds limit);

}  // namespace platform
