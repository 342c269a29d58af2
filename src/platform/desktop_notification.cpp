#include "platform/desktop_notification.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
// The service answers Notify at once; one that hangs must not hold the window.
constexpr std::uint64_t kNotifyTimeoutUs = 5'000'000;
// The service's own choice of how long the notification shows.
constexpr std::int32_t kServerExpiry = -1;

sd_bus* openBus(const std::string& address, std::string& failure) {
    sd_bus* bus = nullptr;
    int result = 0;
    if (address.empty()) {
        result = sd_bus_open_user(&bus);
    } else if ((result = sd_bus_new(&bus)) >= 0) {
        if ((result = sd_bus_set_address(bus, address.c_str())) >= 0 &&
            (result = sd_bus_set_bus_client(bus, 1)) >= 0) {
            result = sd_bus_start(bus);
        }
    }
    if (result >= 0) return bus;
    failure = std::string("no session bus: ") + std::strerror(-result);
    sd_bus_flush_close_unref(bus);
    return nullptr;
}

// The time until sd-bus wants to be called again, for poll.
int pollTimeoutMs(sd_bus* bus) {
    std::uint64_t due = 0;
    if (sd_bus_get_timeout(bus, &due) < 0 || due == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    if (due <= nowUs) return 0;
    return static_cast<int>((due - nowUs + 999) / 1000);
}

}  // namespace

DesktopNotification::DesktopNotification(std::string busAddress)
    : m_busAddress(std::move(busAddress)) {}

DesktopNotification::~DesktopNotification() {
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    if (m_listener.joinable()) m_listener.join();
    if (m_wake >= 0) ::close(m_wake);
    sd_bus_flush_close_unref(m_bus);
}

bool DesktopNotification::show(const DesktopNotice& notice, Picked onPicked) {
    m_bus = openBus(m_busAddress, m_failure);
    if (!m_bus) return false;
    // Listening before the call: the user may answer before the reply is read.
    const auto onSignal = [](sd_bus_message* signal, void* self, sd_bus_error*) {
        static_cast<DesktopNotification*>(self)->handle(signal);
        return 0;
    };
    if (sd_bus_match_signal(m_bus, nullptr, nullptr, kPath, kInterface, nullptr, onSignal, this) <
        0) {
        m_failure = "cannot listen for the notification's signals";
        return false;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result =
        sd_bus_message_new_method_call(m_bus, &call, kService, kPath, kInterface, "Notify");
    if (result >= 0) {
        result = sd_bus_message_append(
            call, "susssasa{sv}i", notice.appName.c_str(), std::uint32_t{0}, notice.appIcon.c_str(),
            notice.summary.c_str(), notice.body.c_str(), 2, kDefaultAction,
            notice.actionLabel.c_str(), 1, "desktop-entry", "s", notice.desktopEntry.c_str(),
            kServerExpiry);
    }
    if (result >= 0) result = sd_bus_call(m_bus, call, kNotifyTimeoutUs, &error, &reply);
    if (result >= 0) result = sd_bus_message_read(reply, "u", &m_id);
    if (result < 0) {
        m_failure = error.message ? error.message : std::strerror(-result);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    if (result < 0) return false;

    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        m_failure = "no eventfd for the listener";
        return false;
    }
    m_onPicked = std::move(onPicked);
    m_listener = std::thread(&DesktopNotification::listen, this);
    return true;
}

void DesktopNotification::listen() {
    while (!m_stop && !m_answered) {
        const int processed = sd_bus_process(m_bus, nullptr);
        if (processed < 0) return;
        if (processed > 0) continue;
        pollfd waits[2] = {{sd_bus_get_fd(m_bus), static_cast<short>(sd_bus_get_events(m_bus)), 0},
                           {m_wake, POLLIN, 0}};
        if (::poll(waits, 2, pollTimeoutMs(m_bus)) < 0 && errno != EINTR) return;
    }
}

// ActivationToken comes just before ActionInvoked; NotificationClosed ends
// the wait without an action.
void DesktopNotification::handle(sd_bus_message* signal) {
    std::uint32_t id = 0;
    if (sd_bus_message_read(signal, "u", &id) < 0 || id != m_id) return;
    const char* text = nullptr;
    if (sd_bus_message_is_signal(signal, kInterface, "ActivationToken")) {
        if (sd_bus_message_read(signal, "s", &text) >= 0) m_activationToken = text;
    } else if (sd_bus_message_is_signal(signal, kInterface, "ActionInvoked")) {
        if (sd_bus_message_read(signal, "s", &text) >= 0 && text == std::string(kDefaultAction)) {
            m_answered = true;
            m_onPicked(m_activationToken);
        }
    } else if (sd_bus_message_is_signal(signal, kInterface, "NotificationClosed")) {
        m_answered = true;
    }
}

}  // namespace platform
