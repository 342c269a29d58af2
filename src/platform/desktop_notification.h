// A desktop notification (org.freedesktop.Notifications on the session bus)
// with one action, and the wait for the user to pick it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_message;

namespace platform {

struct DesktopNotice {
    std::string appName;
    std::string appIcon;  // an icon name of the desktop's theme
    std::string summary;
    std::string body;
    std::string desktopEntry;  // the "desktop-entry" hint
    std::string actionLabel;   // the label of the "default" action
};

class DesktopNotification {
  public:
    // Runs on the listener's thread, with the activation token the service
    // sent before the action (empty when it sent none). It must not wait for
    // the thread that ends the notification.
    using Picked = std::function<void(const std::string& activationToken)>;

    // busAddress ("unix:path=..."); empty for the user's session bus.
    explicit DesktopNotification(std::string busAddress = {});
    // Ends the wait; onPicked does not run after this returns.
    ~DesktopNotification();
    DesktopNotification(const DesktopNotification&) = delete;
    DesktopNotification& operator=(const DesktopNotification&) = delete;

    // Sends the notice, then waits on a thread of its own until the user
    // picks its "default" action (onPicked runs) or it closes. False, with
    // the reason in failure(), when no notification service took it.
    bool show(const DesktopNotice& notice, Picked onPicked);
    const std::string& failure() const { return m_failure; }
    // The service's id of the notification; 0 before it took one.
    std::uint32_t id() const { return m_id; }

  private:
    void listen();
    void handle(sd_bus_message* signal);

    std::string m_busAddress;
    std::string m_failure;
    std::uint32_t m_id = 0;
    Picked m_onPicked;
    std::string m_activationToken;  // the listener's
    bool m_answered = false;        // the listener's
    sd_bus* m_bus = nullptr;
    int m_wake = -1;  // an eventfd that ends the listener's wait
    std::atomic<bool> m_stop{false};
    std::thread m_listener;
};

}  // namespace platform
