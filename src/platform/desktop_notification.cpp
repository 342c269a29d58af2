/*
 * Shows one desktop notification over D-Bus and reports whether the user picked its default
 * action. show() stores the notice and callbacks and starts a listener thread, which opens the
 * bus, sends the notice, handles replies and signals, and closes the bus again. Callbacks
 * therefore run on that thread. Two flags end its loop: m_stop, set by the destructor, and m_over,
 * set once the notice is picked, closed or failed.
 */
#include "platform/desktop_notification.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
// A service started on demand may take a moment; one that hangs fails.
constexpr std::uint64_t kNotifyTimeoutUs = 25'000'000;
// The service's own choice of how long the notification shows.
constexpr std::int32_t kServerExpiry = -1;

// An empty address means the user's own session bus. In the other branch the first failing call
// leaves its negative errno in result and skips the rest.
sd_bus* openBus(const std::string& address, std::string& failure) {
    sd_bus* bus = nullptr;
    int result = 0;
    if (address.empty()) {
        result = sd_bus_open_user(&bus);
    } else if ((result = sd_bus_new(&bus)) >= 0) {
        // Being a bus client makes sd-bus register with the bus daemon on start, which a
        // connection made from a bare address does not do by itself.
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
    // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds. The remainder is rounded up,
    // so 1500 becomes 2 ms; rounding down would wake poll too early and make the loop spin until
    // the time is due.
    if (due <= nowUs) return 0;
    return static_cast<int>((due - nowUs + 999) / 1000);
}

}  // namespace

DesktopNotification::DesktopNotification(std::string busAddress)
    : m_busAddress(std::move(busAddress)) {}

DesktopNotification::~DesktopNotification() {
    // The flag is set before the wake-up, so a listener roused from poll finds it set. The eventfd
    // is closed only after the join, because the thread polls it until then. Destroying the object
    // from one of its callbacks would make the thread join itself.
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    if (m_listener.joinable()) m_listener.join();
    if (m_wake >= 0) ::close(m_wake);
}

bool DesktopNotification::show(const DesktopNotice& notice, Picked onPicked, Failed onFailed) {
    // An open eventfd marks the object as used: it shows one notice in its life.
    if (m_wake >= 0) return false;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return false;
    // These must be in place before the thread starts, since it reads them without further
    // coordination.
    m_notice = notice;
    m_onPicked = std::move(onPicked);
    m_onFailed = std::move(onFailed);
    try {
        m_listener = std::thread(&DesktopNotification::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DesktopNotification::run() {
    std::string failure;
    // The connection is opened, used and closed on this one thread, as an sd-bus connection must
    // not be used from several at once.
    m_bus = openBus(m_busAddress, failure);
    if (!m_bus) {
        fail(failure);
        return;
    }
    if (send()) listen();
    // Still not over means the loop ended by m_stop or a bus error, so the notice may still be on
    // screen. After a pick, a close or a failure there is nothing to withdraw.
    if (!m_over) takeDown();
    sd_bus_flush_close_unref(m_bus);
    m_bus = nullptr;
}

// Listening before the call, both without waiting: the user may answer
// before the reply is read, and the window must not wait for the bus.
bool DesktopNotification::send() {
    const auto onSignal = [](sd_bus_message* signal, void* self, sd_bus_error*) {
        static_cast<DesktopNotification*>(self)->handle(signal);
        return 0;
    };
    // No member name is given, so one match covers all signals of this interface. Without a slot
    // the match lives as long as the bus, which run() closes before the destructor's join returns;
    // so the pointer to this stays valid.
    if (sd_bus_match_signal_async(m_bus, nullptr, nullptr, kPath, kInterface, nullptr, onSignal,
                                  nullptr, this) < 0) {
        fail("cannot listen for the notification's signals");
        return false;
    }
    sd_bus_message* call = nullptr;
    int result =
        sd_bus_message_new_method_call(m_bus, &call, kService, kPath, kInterface, "Notify");
    if (result >= 0) {
        // The arguments are variadic and must fit the type string exactly. Id 0 asks for a new
        // notification instead of replacing one; 2 counts the strings of the action list (key and
        // label), and 1 the entries of the hints that follow.
        result = sd_bus_message_append(
            call, "susssasa{sv}i", m_notice.appName.c_str(), std::uint32_t{0},
            m_notice.appIcon.c_str(), m_notice.summary.c_str(), m_notice.body.c_str(), 2,
            kDefaultAction, m_notice.actionLabel.c_str(), 1, "desktop-entry", "s",
            m_notice.desktopEntry.c_str(), kServerExpiry);
    }
    const auto onReply = [](sd_bus_message* reply, void* self, sd_bus_error*) {
        static_cast<DesktopNotification*>(self)->answered(reply);
        return 0;
    };
    if (result >= 0)
        result = sd_bus_call_async(m_bus, nullptr, call, onReply, this, kNotifyTimeoutUs);
    // Drops only our reference; a queued call is kept alive by the bus.
    sd_bus_message_unref(call);
    if (result < 0) fail(std::string("cannot send the notice: ") + std::strerror(-result));
    return result >= 0;
}

void DesktopNotification::listen() {
    while (!m_stop && !m_over) {
        const int processed = sd_bus_process(m_bus, nullptr);
        if (processed < 0) return;
        // More messages may already sit in sd-bus's buffer, where poll cannot see them, so they
        // are drained before sleeping.
        if (processed > 0) continue;
        pollfd waits[2] = {{sd_bus_get_fd(m_bus), static_cast<short>(sd_bus_get_events(m_bus)), 0},
                           {m_wake, POLLIN, 0}};
        if (::poll(waits, 2, pollTimeoutMs(m_bus)) < 0 && errno != EINTR) return;
    }
}

// A notice nobody answered would stay in the desktop's list, its action
// pointing at a window that is gone or back already.
void DesktopNotification::takeDown() {
    if (m_id == 0) return;
    // No reply handler is given. The flush is needed because the loop that would have written the
    // message out has ended.
    sd_bus_call_method_async(m_bus, nullptr, kService, kPath, kInterface, "CloseNotification",
                             nullptr, nullptr, "u", m_id.load());
    sd_bus_flush(m_bus);
}

void DesktopNotification::fail(const std::string& reason) {
    m_over = true;
    if (m_onFailed) m_onFailed(reason);
}

void DesktopNotification::answered(sd_bus_message* reply) {
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        fail(error->message ? error->message : "the notification service refused the notice");
        return;
    }
    std::uint32_t id = 0;
    if (sd_bus_message_read(reply, "u", &id) < 0) {
        fail("the notification service answered without an id");
        return;
    }
    m_id = id;
}

// ActivationToken comes just before ActionInvoked; NotificationClosed ends
// the wait without an action.
void DesktopNotification::handle(sd_bus_message* signal) {
    std::uint32_t id = 0;
    // Signals about other programs' notifications arrive here too and are dropped by their id.
    // Rejecting 0 keeps one from matching while the service has not yet assigned ours.
    if (sd_bus_message_read(signal, "u", &id) < 0 || id == 0 || id != m_id) return;
    const char* text = nullptr;
    if (sd_bus_message_is_signal(signal, kInterface, "ActivationToken")) {
        if (sd_bus_message_read(signal, "s", &text) >= 0) m_activationToken = text;
    } else if (sd_bus_message_is_signal(signal, kInterface, "ActionInvoked")) {
        // Another action key is ignored and listening goes on. The std::string makes this a
        // comparison of text, not of pointers.
        if (sd_bus_message_read(signal, "s", &text) >= 0 && text == std::string(kDefaultAction)) {
            m_over = true;
            m_onPicked(m_activationToken);
        }
    } else if (sd_bus_message_is_signal(signal, kInterface, "NotificationClosed")) {
        m_over = true;
    }
}

}  // namespace platform
