// The desktop notification against a stand-in org.freedesktop.Notifications
// on a private bus: what Notify carries, which signals count as the user's
// pick, and what happens without a service.
#include "platform/desktop_notification.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/bus_service.h"
#include "support/private_bus.h"

namespace {

using namespace std::chrono_literals;

// The object path and interface name are used both to serve the methods and to emit the signals,
// so a signal comes from the same object that the notice was sent to.
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr std::uint32_t kId = 41;
constexpr std::uint32_t kOtherId = 7;

// A signal the stand-in sends right after it answers Notify.
struct Signal {
    // Selects the argument types as well as the name: notify() sends two numbers for
    // "NotificationClosed" and a number with a string for the others.
    const char* member;  // "ActionInvoked", "ActivationToken", "NotificationClosed"
    std::uint32_t id;
    std::string text;  // the action key or the token; NotificationClosed sends reason 2
};

// The arguments of one Notify call in the order they arrive. The strings are copies, because those
// sd-bus hands out live only as long as the message.
struct NotifyCall {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;  // string hints only
    std::int32_t expireTimeout = 0;
};

// org.freedesktop.Notifications as far as Notify and its signals go.
class FakeNotifications {
  public:
    // The script is replayed in order after each Notify; an empty one leaves the notice
    // unanswered.
    explicit FakeNotifications(std::vector<Signal> script) : m_script(std::move(script)) {}

    // Returns false without running the service when connecting or serving fails. `this` is handed
    // to serve() and comes back as the data pointer of notify() and close(), so the object has to
    // stay where it is while the service runs.
    bool start(const std::string& address) {
        // Static so that it outlives start(), because sd-bus refers to a registered vtable instead
        // of copying it. Notify's signature splits into the pieces that notify() reads one after
        // the other: "susss", "as", "a{sv}" and "i".
        static constexpr sd_bus_vtable kVtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("CloseNotification", "u", "", close, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        if (!m_service.connect(address, kInterface) ||
            !m_service.serve(kPath, kInterface, kVtable, this)) {
            return false;
        }
        m_service.run();
        return true;
    }
    // The Notify calls once there is one, or none after a bounded wait.
    std::vector<NotifyCall> calls() {
        // The condition is tested before the first wait, so a call recorded earlier is returned at
        // once. The copy is made under the lock, which keeps the service thread from appending
        // meanwhile.
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 5s, [this] { return !m_calls.empty(); });
        return m_calls;
    }
    // The ids CloseNotification was called with, waited for as calls().
    std::vector<std::uint32_t> closed() {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 5s, [this] { return !m_closed.empty(); });
        return m_closed;
    }

  private:
    // Reads the message strictly in signature order, since each read moves the message's cursor. A
    // negative errno makes sd-bus answer the caller with an error, and such a call is neither
    // recorded nor followed by signals.
    static int notify(sd_bus_message* call, void* data, sd_bus_error*) {
        auto& self = *static_cast<FakeNotifications*>(data);
        NotifyCall got;
        const char* appName = nullptr;
        const char* appIcon = nullptr;
        const char* summary = nullptr;
        const char* body = nullptr;
        if (sd_bus_message_read(call, "susss", &appName, &got.replacesId, &appIcon, &summary,
                                &body) < 0) {
            return -EINVAL;
        }
        got.appName = appName;
        got.appIcon = appIcon;
        got.summary = summary;
        got.body = body;
        // sd_bus_message_read_strv allocates the array and each string in it, and both belong to
        // the caller. Each string is therefore freed once copied, and the array last; a pointer
        // that stayed null counts as an empty list.
        char** actions = nullptr;
        if (sd_bus_message_read_strv(call, &actions) < 0) return -EINVAL;
        for (char** action = actions; action && *action; ++action) {
            got.actions.emplace_back(*action);
            std::free(*action);
        }
        std::free(actions);
        if (!readHints(call, got.hints) || sd_bus_message_read(call, "i", &got.expireTimeout) < 0)
            return -EINVAL;
        {
            // The call is recorded before it is answered, so a client that has its reply can
            // already be seen in calls(). The lock is released before anything is sent.
            std::lock_guard lock(self.m_lock);
            self.m_calls.push_back(got);
            self.m_changed.notify_all();
        }
        // The reply goes out ahead of the signals on the same connection, so the client receives
        // its id before the signals that refer to it. The result is kept and returned only after
        // the script has been played.
        const int replied = sd_bus_reply_method_return(call, "u", kId);
        sd_bus* bus = sd_bus_message_get_bus(call);
        for (const Signal& signal : self.m_script) {
            // The variadic arguments have to match the signature string exactly, hence two calls:
            // "uu" takes the id and the reason, "us" the id and the text.
            if (std::string(signal.member) == "NotificationClosed") {
                sd_bus_emit_signal(bus, kPath, kInterface, signal.member, "uu", signal.id, 2u);
            } else {
                sd_bus_emit_signal(bus, kPath, kInterface, signal.member, "us", signal.id,
                                   signal.text.c_str());
            }
        }
        return replied;
    }

    // Records the id and answers with an empty reply; no NotificationClosed signal follows.
    static int close(sd_bus_message* call, void* data, sd_bus_error*) {
        auto& self = *static_cast<FakeNotifications*>(data);
        std::uint32_t id = 0;
        if (sd_bus_message_read(call, "u", &id) < 0) return -EINVAL;
        {
            std::lock_guard lock(self.m_lock);
            self.m_closed.push_back(id);
            self.m_changed.notify_all();
        }
        return sd_bus_reply_method_return(call, "");
    }

    // Leaves the cursor just behind the hints, where notify() goes on to read the timeout. A hint
    // whose variant holds anything but a string fails the read, and the whole Notify is then
    // refused with -EINVAL.
    static bool readHints(sd_bus_message* call, std::map<std::string, std::string>& hints) {
        if (sd_bus_message_enter_container(call, 'a', "{sv}") < 0) return false;
        // Entering a dictionary entry yields a positive number while there is one and 0 at the end
        // of the array. Each entry must be left again before the next can be entered.
        while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
            const char* key = nullptr;
            const char* value = nullptr;
            if (sd_bus_message_read(call, "s", &key) < 0 ||
                sd_bus_message_read(call, "v", "s", &value) < 0 ||
                sd_bus_message_exit_container(call) < 0) {
                return false;
            }
            hints[key] = value;
        }
        return sd_bus_message_exit_container(call) >= 0;
    }

    std::vector<Signal> m_script;
    // Guards m_calls and m_closed, which the service thread fills and the test thread reads. Both
    // share m_changed, so each waiter checks its own list after waking.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<NotifyCall> m_calls;
    std::vector<std::uint32_t> m_closed;
    testsupport::BusService m_service;  // last: its thread calls notify
};

// What a callback got (a pick's token, a failure's reason), waited for
// with a bound.
class Answers {
  public:
    // Each answer is appended under the lock, so the function may run on a thread other than the
    // one in waitForOne(). Picks and failures both deliver one string, so one type serves for
    // both.
    std::function<void(const std::string&)> callback() {
        return [this](const std::string& token) {
            std::lock_guard lock(m_lock);
            m_tokens.push_back(token);
            m_changed.notify_all();
        };
    }
    // Returns the whole list, not just its first entry, so a comparison with a one-element vector
    // also fails if a second answer has already come in. After five seconds without an answer the
    // list is empty.
    std::vector<std::string> waitForOne() {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 5s, [this] { return !m_tokens.empty(); });
        return m_tokens;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_tokens;
};

const platform::DesktopNotice kNotice{"Quornhaven Oskra", "quornhaven-setup",
                                      "Quornhaven Oskra", "Installation complete",
                                      "quornhaven-setup", "Show"};

class DesktopNotification : public testing::Test {
  protected:
    // Skipping in SetUp keeps the test body from running, so a machine where the private bus can't
    // be started reports a skip and not a failure.
    void SetUp() override {
        if (!bus.failure().empty()) GTEST_SKIP() << bus.failure();
    }
    // GoogleTest makes a new fixture for each test, so each test has a bus of its own.
    testsupport::PrivateBus bus;
};

TEST_F(DesktopNotification, NotifyCarriesTheNoticeWithItsDefaultActionAndDesktopEntry) {
    FakeNotifications service({});
    ASSERT_TRUE(service.start(bus.address()));
    platform::DesktopNotification notification(bus.address());
    Answers picks;
    Answers failures;
    ASSERT_TRUE(notification.show(kNotice, picks.callback(), failures.callback()));

    const auto calls = service.calls();
    // An assertion, because calls[0] below would be out of bounds if the wait had run out.
    ASSERT_EQ(calls.size(), 1u);
    const NotifyCall& call = calls[0];
    EXPECT_EQ(call.appName, "Quornhaven Oskra");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon, "quornhaven-setup");
    EXPECT_EQ(call.summary, "Quornhaven Oskra");
    EXPECT_EQ(call.body, "Installation complete");
    // Actions travel as a flat list of key and label pairs: "default" is the key and "Show" its
    // label.
    EXPECT_EQ(call.actions, (std::vector<std::string>{"default", "Show"}));
    EXPECT_EQ(call.hints,
              (std::map<std::string, std::string>{{"desktop-entry", "quornhaven-setup"}}));
    // In the notification protocol -1 leaves the expiry time to the service.
    EXPECT_EQ(call.expireTimeout, -1);
}

// Signals of other notifications, other actions and another id's closing
// come first; only the default action of this one counts, with the token
// sent before it.
TEST_F(DesktopNotification, OnlyTheDefaultActionOfThisNotificationCountsWithItsToken) {
    // Were the second signal taken for the pick, the list would begin with "token-of-another" or
    // an empty token; "reply" would bring an answer before "token-41" had arrived. Only the last
    // signal can produce exactly that one token.
    FakeNotifications service({
        {"ActivationToken", kOtherId, "token-of-another"},
        {"ActionInvoked", kOtherId, "default"},
        {"NotificationClosed", kOtherId, ""},
        {"ActionInvoked", kId, "reply"},
        {"ActivationToken", kId, "token-41"},
        {"ActionInvoked", kId, "default"},
    });
    ASSERT_TRUE(service.start(bus.address()));
    platform::DesktopNotification notification(bus.address());
    Answers picks;
    ASSERT_TRUE(notification.show(kNotice, picks.callback(), nullptr));
    EXPECT_EQ(picks.waitForOne(), std::vector<std::string>{"token-41"});
}

TEST_F(DesktopNotification, WithoutATokenThePickCarriesNone) {
    FakeNotifications service({{"ActionInvoked", kId, "default"}});
    ASSERT_TRUE(service.start(bus.address()));
    platform::DesktopNotification notification(bus.address());
    Answers picks;
    ASSERT_TRUE(notification.show(kNotice, picks.callback(), nullptr));
    // The callback still runs, with an empty string in place of the token.
    EXPECT_EQ(picks.waitForOne(), std::vector<std::string>{""});
}

// The notice stays until the user answers it: one left unanswered is taken
// off the desktop when its owner lets it go, and only one notice is sent.
TEST_F(DesktopNotification, AnUnansweredNoticeIsTakenDownWithItsOwner) {
    FakeNotifications service({});
    ASSERT_TRUE(service.start(bus.address()));
    {
        // The inner block ends the notification's life while the service is still running to
        // receive CloseNotification.
        platform::DesktopNotification notification(bus.address());
        ASSERT_TRUE(notification.show(kNotice, nullptr, nullptr));
        EXPECT_FALSE(notification.show(kNotice, nullptr, nullptr)) << "a second notice";
        ASSERT_EQ(service.calls().size(), 1u);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (notification.id() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(notification.id(), kId);
    }
    EXPECT_EQ(service.closed(), std::vector<std::uint32_t>{kId});
}

TEST_F(DesktopNotification, WithoutAServiceOrABusTheFailureIsToldAndNothingIsShown) {
    // "unix:path=" is ten characters long, so substr(10) leaves the rest of the address:
    // "unix:path=/tmp/bus" would become "unix:path=/tmp/bus-absent". This relies on the private
    // bus's address starting with that prefix.
    const std::string noBus = "unix:path=" + bus.address().substr(10) + "-absent";
    // The first address leads to a running bus on which nobody offers notifications, the second to
    // a socket that does not exist.
    for (const std::string& address : {bus.address(), noBus}) {
        SCOPED_TRACE(address);
        platform::DesktopNotification notification(address);
        Answers failures;
        // show() returns true in both cases; the failure arrives through the callback and not
        // through the return value.
        ASSERT_TRUE(notification.show(
            kNotice, [](const std::string&) { ADD_FAILURE() << "picked without a service"; },
            failures.callback()));
        const auto reasons = failures.waitForOne();
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_FALSE(reasons[0].empty());
        EXPECT_EQ(notification.id(), 0u);
    }
}

}  // namespace
