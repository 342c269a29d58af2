#include "platform/service_control.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace platform {
namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
constexpr auto kStatePoll = std::chrono::milliseconds(100);

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

Bus openUsualBus(ServiceScope scope) {
    sd_bus* bus = nullptr;
    const int opened =
        scope == ServiceScope::User ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus);
    return opened < 0 ? nullptr : Bus(bus);
}

Bus openBusAt(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    Bus owned(bus);
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        return nullptr;
    }
    return owned;
}

// Every call on the bus may wait for the user to authorise it: a normal
// user's stop of a system unit is otherwise refused outright.
Bus openBus(const ServiceManager& manager) {
    Bus bus =
        manager.busAddress.empty() ? openUsualBus(manager.scope) : openBusAt(manager.busAddress);
    if (bus && sd_bus_set_allow_interactive_authorization(bus.get(), 1) < 0) return nullptr;
    return bus;
}

// Every call gets what is left of the limit, so a hung manager cannot hold
// the caller longer than that.
class CallClock {
  public:
    CallClock(sd_bus* bus, std::chrono::milliseconds limit)
        : m_bus(bus), m_deadline(std::chrono::steady_clock::now() + limit) {}
    bool arm() const {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            m_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        sd_bus_set_method_call_timeout(m_bus, static_cast<std::uint64_t>(left.count()));
        return true;
    }
    bool expired() const { return std::chrono::steady_clock::now() >= m_deadline; }
    // Sleeps for pause, or until the deadline when that comes first.
    void pause(std::chrono::milliseconds pause) const {
        std::this_thread::sleep_until(
            std::min(std::chrono::steady_clock::now() + pause, m_deadline));
    }

  private:
    sd_bus* m_bus;
    std::chrono::steady_clock::time_point m_deadline;
};

// A bus without the manager on it: a user session that runs no systemd.
// The bus may try to start it on demand, and fail.
bool managerAbsent(const sd_bus_error& error) {
    constexpr std::string_view kStartFailed = "org.freedesktop.DBus.Error.Spawn.";
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
           (error.name && std::string_view(error.name).starts_with(kStartFailed));
}

// LoadUnit knows units that are installed but not loaded, as a stopped
// service usually is; one that does not exist loads as "not-found".
// Done with path set when the unit has an object.
ServiceStopResult findUnit(sd_bus* bus, const CallClock& clock, const std::string& unit,
                           std::string& path) {
    if (!clock.arm()) return ServiceStopResult::NoService;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ServiceStopResult result = ServiceStopResult::NoService;
    if (sd_bus_call_method(bus, kSystemd, kManagerPath, kManager, "LoadUnit", &error, &reply, "s",
                           unit.c_str()) >= 0) {
        const char* object = nullptr;
        if (sd_bus_message_read(reply, "o", &object) >= 0) {
            path = object;
            result = ServiceStopResult::Done;
        }
    } else if (managerAbsent(error)) {
        result = ServiceStopResult::NoManager;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return result;
}

std::optional<std::string> unitProperty(sd_bus* bus, const CallClock& clock,
                                        const std::string& path, const char* name) {
    if (!clock.arm()) return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    const int result =
        sd_bus_get_property_string(bus, kSystemd, path.c_str(), kUnit, name, &error, &value);
    sd_bus_error_free(&error);
    if (result < 0) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

bool requestStop(sd_bus* bus, const CallClock& clock, const std::string& unit) {
    if (!clock.arm()) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int result = sd_bus_call_method(bus, kSystemd, kManagerPath, kManager, "StopUnit", &error,
                                          nullptr, "ss", unit.c_str(), "replace");
    sd_bus_error_free(&error);
    return result >= 0;
}

bool isRunning(const std::string& state) {
    return state == "active" || state == "reloading";
}

}  // namespace

std::string serviceUnit(const std::string& name) {
    return name + ".service";
}

ServiceStopResult stopService(const std::string& name, const ServiceManager& manager,
                              std::chrono::milliseconds limit) {
    const Bus bus = openBus(manager);
    if (!bus) return ServiceStopResult::NoManager;
    const CallClock clock(bus.get(), limit);
    const std::string unit = serviceUnit(name);
    std::string path;
    if (const auto found = findUnit(bus.get(), clock, unit, path); found != ServiceStopResult::Done)
        return found;
    const auto loaded = unitProperty(bus.get(), clock, path, "LoadState");
    if (loaded && *loaded == "not-found") return ServiceStopResult::NoService;
    const auto state = unitProperty(bus.get(), clock, path, "ActiveState");
    if (!state) return ServiceStopResult::NoStatus;
    if (!isRunning(*state)) return ServiceStopResult::Done;
    if (!requestStop(bus.get(), clock, unit)) return ServiceStopResult::StopRefused;
    // The manager says nothing when the unit is down; its state is asked
    // again now and then, up to the limit.
    while (!clock.expired()) {
        clock.pause(kStatePoll);
        const auto now = unitProperty(bus.get(), clock, path, "ActiveState");
        if (!now || *now == "inactive" || *now == "failed") break;
    }
    return ServiceStopResult::Done;
}

}  // namespace platform
