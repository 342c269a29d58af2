/*
 * Runs an accessibility bus for a test and learns its address. The constructor starts
 * at-spi-bus-launcher on a private session bus, polls through a SessionConnection until the
 * launcher owns its bus name, and then asks it for the address. A step that fails stores its
 * reason and returns early, which leaves the address empty and the object not ready. The
 * environment handed to programs names the session bus, through which they find the accessibility
 * bus themselves.
 */
#include "e2e/accessibility_bus.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/file_text.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
// Checked for but not started by this code, as is the D-Bus daemon below.
constexpr const char* kRegistry = "/usr/libexec/at-spi2-registryd";
constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kBusName = "org.a11y.Bus";
// Bounds only the wait for the launcher's name. The call for the address comes after it with its
// own limit of 5000 ms, so a start can take about 25 seconds before it is given up.
constexpr auto kStartLimit = 20s;
constexpr auto kStopLimit = 5s;
constexpr auto kPollStep = 100ms;
constexpr int kCallLimitMs = 5000;

// A private connection to the session bus, closed when it goes.
class SessionConnection {
  public:
    explicit SessionConnection(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        // A connection opened by address has to register with the bus before it can be used. If
        // that fails it is closed at once, so a pointer that is not null means a registered
        // connection, and the methods below check only for that.
        if (m_connection && !dbus_bus_register(m_connection, &error)) close();
        dbus_error_free(&error);
    }
    ~SessionConnection() { close(); }
    SessionConnection(const SessionConnection&) = delete;
    SessionConnection& operator=(const SessionConnection&) = delete;

    bool hasOwner(const char* name) const {
        if (!m_connection) return false;
        DBusError error;
        dbus_error_init(&error);
        // An error also gives false here, so the polling caller simply tries again until its
        // deadline.
        const bool owned = dbus_bus_name_has_owner(m_connection, name, &error);
        dbus_error_free(&error);
        return owned;
    }

    // The string a method without arguments answers with.
    std::optional<std::string> callForString(const char* destination, const char* path,
                                             const char* interface, const char* method) const {
        if (!m_connection) return std::nullopt;
        DBusMessage* call = dbus_message_new_method_call(destination, path, interface, method);
        if (!call) return std::nullopt;
        DBusError error;
        dbus_error_init(&error);
        // Blocks for up to 5000 ms. A timeout or an error answer gives a null reply, and the
        // result then stays empty.
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(m_connection, call, kCallLimitMs, &error);
        dbus_message_unref(call);
        std::optional<std::string> result;
        const char* text = nullptr;
        if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text,
                                           DBUS_TYPE_INVALID)) {
            // The text points into the reply's own memory, so it is copied before the reply is
            // released.
            result = text;
        }
        if (reply) dbus_message_unref(reply);
        dbus_error_free(&error);
        return result;
    }

  private:
    // libdbus wants a private connection closed before its last reference is dropped. Setting the
    // pointer to null lets the destructor call this again after a failed registration.
    void close() {
        if (!m_connection) return;
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
    }

    DBusConnection* m_connection = nullptr;
};

}  // namespace

std::optional<std::string> AccessibilityBus::missingProgram() {
    const struct {
        const char* program;
        const char* package;
    } needed[] = {{kDaemon, "dbus-daemon"}, {kLauncher, "at-spi2-core"}, {kRegistry, "at-spi2-core"}};
    // Stops at the first program that is missing or not executable, so a caller learns of one at a
    // time, such as "/usr/bin/dbus-daemon is not installed (Debian package dbus-daemon)".
    for (const auto& [program, package] : needed) {
        if (::access(program, X_OK) != 0)
            return std::string(program) + " is not installed (Debian package " + package + ")";
    }
    return std::nullopt;
}

AccessibilityBus::AccessibilityBus(const std::string& display) {
    if (!m_session.failure().empty()) {
        m_failure = m_session.failure();
        return;
    }
    // The launcher puts the accessibility bus's socket in the runtime folder;
    // its settings stay in memory, away from the user's.
    const fs::path runtime = m_dir / "runtime";
    fs::create_directories(runtime);
    // A runtime folder is meant to be open to its owner alone, so the rights are set before the
    // launcher sees it.
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path log = m_dir / "launcher.log";
    m_launcher = std::make_unique<testsupport::ProgramProcess>(
        kLauncher, std::vector<std::string>{"--launch-immediately"},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", m_session.address()},
                                           {"DISPLAY", display},
                                           {"XDG_RUNTIME_DIR", runtime.string()},
                                           {"GSETTINGS_BACKEND", "memory"},
                                           {"AT_SPI_BUS_ADDRESS", ""}},
        log, log);
    if (!m_launcher->started()) {
        m_failure = "at-spi-bus-launcher did not start";
        return;
    }
    // Asked before the launcher owns its name, the session bus would start
    // another launcher of its own.
    const SessionConnection session(m_session.address());
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Tries every 100 ms, about 200 times at most. A launcher that has ended stops the wait early,
    // and its log becomes part of the failure.
    while (!session.hasOwner(kBusName)) {
        if (!m_launcher->running() || std::chrono::steady_clock::now() >= deadline) {
            m_failure = "at-spi-bus-launcher did not take its name on the session bus: " +
                        testsupport::fileText(log);
            return;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    const auto address =
        session.callForString(kBusName, "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    if (!address || address->empty()) {
        m_failure = "at-spi-bus-launcher gave no address: " + testsupport::fileText(log);
        return;
    }
    m_address = *address;
}

AccessibilityBus::~AccessibilityBus() {
    // Asked to end, the launcher ends the accessibility bus it started.
    if (!m_launcher) return;
    // The members are destroyed only after this body, so the session bus is still there while the
    // launcher shuts down, for which it has up to 5 seconds.
    m_launcher->signal(SIGTERM);
    m_launcher->wait(kStopLimit);
}

std::map<std::string, std::string> AccessibilityBus::environment() const {
    // Qt 6.4 connects to an AT_SPI_BUS_ADDRESS given but never turns its
    // bridge on; asking the session bus, it does.
    return {{"DBUS_SESSION_BUS_ADDRESS", m_session.address()}, {"AT_SPI_BUS_ADDRESS", ""}};
}

}  // namespace e2e
