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
    // Both run on the listener's thread and must not wait for the thread
    // that ends the notification. Picked gets the activation token the
    // service sent before the action (empty when it sent none); Failed says
    // why no notification service took the notice.
    using Picked = std::function<void(const std::string& activationToken)>;
    using Failed = std::function<void(const std::string& reason)>;

    // busAddress ("unix:path=..."); empty for the user's session bus.
    explicit DesktopNotification(std::string busAddress = {});
    // Takes a notice the user has not answered off the desktop and ends the
    // wait; no callback runs after this returns.
    ~DesktopNotification();
    DesktopNotification(const DesktopNotification&) = delete;
    DesktopNotification& operator=(const DesktopNotification&) = delete;

    // Starts a listener thread of its own that sends the notice, then waits
    // until the user picks its "default" action (onPicked runs) or it
    // closes; the caller never waits on the bus. False when the listener
    // cannot start or a notice was already shown (nothing runs then).
    bool show(const DesktopNotice& notice, Picked onPicked, Failed onFailed);
    // The service's id of the notice; 0 until the service has answered.
    std::uint32_t id() const { return m_id; }

  private:
    void run();
    bool send();
    void listen();
    void takeDown();
    void fail(const std::string& reason);
    void answered(sd_bus_message* reply);
    void handle(sd_bus_message* signal);

    std::string m_busAddress;
    DesktopNotice m_notice;
    Picked m_onPicked;
    Failed m_onFailed;
    std::atomic<std::uint32_t> m_id{0};
    // The listener's own from here on.
    sd_bus* m_bus = nullptr;
    std::string m_activationToken;
    bool m_over = false;  // picked, closed by the service, or failed
    int m_wake = -1;      // an eventfd that ends the listener's wait
    std::atomic<bool> m_stop{false};
    std::thread m_listener;
};

}  // namespace platform
