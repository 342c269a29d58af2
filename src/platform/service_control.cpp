#include "platform/service_control.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>
#include <optional>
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

Bus openBus(const std::string& address) {
    sd_bus* bus = nullptr;
    if (address.empty()) {
        if (sd_bus_open_system(&bus) < 0) return nullptr;
        return Bus(bus);
    }
    if (sd_bus_new(&bus) < 0) return nullptr;
    Bus owned(bus);
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        return nullptr;
    }
    return owned;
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

  private:
    sd_bus* m_bus;
    std::chrono::steady_clock::time_point m_deadline;
};

// LoadUnit knows units that are installed but not loaded, as a stopped
// service usually is; one that does not exist loads as "not-found".
std::optional<std::string> unitPath(sd_bus* bus, const CallClock& clock, const std::string& unit) {
    if (!clock.arm()) return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::optional<std::string> path;
    if (sd_bus_call_method(bus, kSystemd, kManagerPath, kManager, "LoadUnit", &error, &reply, "s",
                           unit.c_str()) >= 0) {
        const char* object = nullptr;
        if (sd_bus_message_read(reply, "o", &object) >= 0) path = object;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return path;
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
    const int result = sd_bus_call_method(bus, kSystemd, kManagerPath, kManager, "StopUnit",
                                          &error, nullptr, "ss", unit.c_str(), "replace");
    sd_bus_error_free(&error);
    return result >= 0;
}

bool isRunning(const std::string& state) {
    return state == "active" || state == "reloading";
}

}  // namespace

ServiceStopResult stopService(const std::string& name, const std::string& busAddress,
                              std::chrono::milliseconds limit) {
    const Bus bus = openBus(busAddress);
    if (!bus) return ServiceStopResult::NoManager;
    const CallClock clock(bus.get(), limit);
    const std::string unit = name + ".service";
    const auto path = unitPath(bus.get(), clock, unit);
    if (!path) return ServiceStopResult::NoService;
    const auto loaded = unitProperty(bus.get(), clock, *path, "LoadState");
    if (loaded && *loaded == "not-found") return ServiceStopResult::NoService;
    const auto state = unitProperty(bus.get(), clock, *path, "ActiveState");
    if (!state) return ServiceStopResult::NoStatus;
    if (!isRunning(*state)) return ServiceStopResult::Done;
    if (!requestStop(bus.get(), clock, unit)) return ServiceStopResult::StopRefused;
    // The manager says nothing when the unit is down; its state is asked
    // again now and then, up to the limit.
    while (!clock.expired()) {
        std::this_thread::sleep_for(kStatePoll);
        const auto now = unitProperty(bus.get(), clock, *path, "ActiveState");
        if (!now || *now == "inactive" || *now == "failed") break;
    }
    return ServiceStopResult::Done;
}

}  // namespace platform
