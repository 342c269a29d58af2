// Stopping a service against a stand-in for systemd's manager on a private
// bus of our own.
#include "platform/service_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/bus_service.h"
#include "support/private_bus.h"

namespace {

using namespace std::chrono_literals;
using platform::ServiceStopResult;

// systemd escapes characters in object paths as "_" and two hex digits; "_2e" is the dot in
// "oskra.service".
constexpr const char* kUnitPath = "/org/freedesktop/systemd1/unit/oskra_2eservice";

// systemd's manager as far as the installer asks it: LoadUnit, StopUnit and
// the unit's LoadState and ActiveState. A stopped unit stays "deactivating"
// for a few queries of its state before it is "inactive".
class FakeSystemd {
  public:
    std::string state = "active";  // of "oskra.service"; "" = no such unit
    bool refuseStop = false;
    int deactivatingQueries = 3;  // -1: it never stops
    bool unitObject = true;       // false: the unit's object is missing
    // Atomic because the bus thread counts while the test thread reads.
    std::atomic<int> stops{0};
    std::atomic<int> stateQueries{0};

    // Set the public fields before calling this: once run() has started, the handlers read them
    // from another thread, and only state is guarded by the lock. The objects are registered
    // before run(), so no call can arrive at a half-built service.
    bool start(const std::string& address) {
        if (!m_service.connect(address, "org.freedesktop.systemd1") ||
            !m_service.serve("/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                             kManager, this)) {
            return false;
        }
        // Without the object LoadUnit still hands out its path, so the caller fails only when it
        // asks for the unit's state.
        if (unitObject &&
            !m_service.serve(kUnitPath, "org.freedesktop.systemd1.Unit", kUnit, this)) {
            return false;
        }
        m_service.run();
        return true;
    }
    std::string currentState() {
        std::lock_guard lock(m_lock);
        return state;
    }

  private:
    // The pointer is the "this" given to serve(), so the fake must stay at one address while it is
    // served.
    static FakeSystemd& self(void* data) { return *static_cast<FakeSystemd*>(data); }

    static int loadUnit(sd_bus_message* call, void*, sd_bus_error* error) {
        const char* name = nullptr;
        if (sd_bus_message_read(call, "s", &name) < 0) return -EINVAL;
        // The tests pass "oskra", so the code under test has to add ".service" itself.
        if (std::string(name) != "oskra.service") {
            return sd_bus_error_set(error, "org.freedesktop.DBus.Error.InvalidArgs", "no");
        }
        // Succeeds even when state is empty. As with systemd, a unit that is not installed shows
        // in its LoadState, not as a failed LoadUnit.
        return sd_bus_reply_method_return(call, "o", kUnitPath);
    }
    static int stopUnit(sd_bus_message* call, void* data, sd_bus_error* error) {
        FakeSystemd& fake = self(data);
        // Counted before the refusal, so refused requests count as well.
        ++fake.stops;
        if (fake.refuseStop) {
            return sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied", "no");
        }
        {
            // The inner block releases the lock before the reply is sent.
            std::lock_guard lock(fake.m_lock);
            fake.state = "deactivating";
        }
        return sd_bus_reply_method_return(call, "o", "/org/freedesktop/systemd1/job/1");
    }
    static int loadState(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void* data, sd_bus_error*) {
        return sd_bus_message_append(reply, "s",
                                     self(data).currentState().empty() ? "not-found" : "loaded");
    }
    static int activeState(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* data, sd_bus_error*) {
        FakeSystemd& fake = self(data);
        std::lock_guard lock(fake.m_lock);
        // Only queries after the stop are counted. With the default of 3, the count is 0, 1 and 2
        // for three answers of "deactivating"; the fourth query finds 3, switches to "inactive"
        // and leaves the count at 4. With -1 the test is cut short and the state never changes.
        if (fake.state == "deactivating" && fake.deactivatingQueries >= 0 &&
            fake.stateQueries++ >= fake.deactivatingQueries) {
            fake.state = "inactive";
        }
        return sd_bus_message_append(reply, "s",
                                     fake.state.empty() ? "inactive" : fake.state.c_str());
    }

    static constexpr sd_bus_vtable kManager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("LoadUnit", "s", "o", loadUnit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("StopUnit", "ss", "o", stopUnit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    static constexpr sd_bus_vtable kUnit[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_PROPERTY("LoadState", "s", loadState, 0, 0),
        SD_BUS_PROPERTY("ActiveState", "s", activeState, 0, 0), SD_BUS_VTABLE_END};

    std::mutex m_lock;
    testsupport::BusService m_service;  // last: its thread calls the handlers above
};

class ServiceStop : public testing::Test {
  protected:
    void SetUp() override {
        // Skips where no private bus could be started, since each test here talks to one.
        if (!bus.failure().empty()) GTEST_SKIP() << bus.failure();
    }
    ServiceStopResult stop(FakeSystemd& fake, std::chrono::milliseconds limit = 5s) {
        EXPECT_TRUE(fake.start(bus.address()));
        // Passes the private bus's address, so the call reaches the fake and not the machine's own
        // systemd.
        return platform::stopService("oskra", bus.address(), limit);
    }
    testsupport::PrivateBus bus;
};

TEST_F(ServiceStop, ARunningServiceIsStoppedAndAwaited) {
    FakeSystemd fake;
    EXPECT_EQ(stop(fake), ServiceStopResult::Done);
    EXPECT_EQ(fake.stops, 1);
    // The stop was waited for: the state was asked until it said "inactive".
    EXPECT_EQ(fake.currentState(), "inactive");
    // 4 against 3 when the wait ends at the first "inactive"; returning right after StopUnit would
    // leave the count lower.
    EXPECT_GT(fake.stateQueries, fake.deactivatingQueries);
}

TEST_F(ServiceStop, AServiceThatIsNotRunningIsLeftAlone) {
    FakeSystemd fake;
    fake.state = "inactive";
    EXPECT_EQ(stop(fake), ServiceStopResult::Done);
    EXPECT_EQ(fake.stops, 0);
}

TEST_F(ServiceStop, EachFailureHasItsNumber) {
    {
        // Each fake lives in its own block, so it has left the bus before the next one asks for
        // the same service name.
        FakeSystemd notInstalled;
        notInstalled.state = "";
        EXPECT_EQ(stop(notInstalled), ServiceStopResult::NoService);
    }
    {
        FakeSystemd noObject;
        noObject.unitObject = false;
        EXPECT_EQ(stop(noObject), ServiceStopResult::NoStatus);
    }
    {
        FakeSystemd refusing;
        refusing.refuseStop = true;
        EXPECT_EQ(stop(refusing), ServiceStopResult::StopRefused);
    }
    // No bus listens at this address, so the connection itself fails before any unit is looked up.
    EXPECT_EQ(platform::stopService("oskra", "unix:path=/nonexistent/bus", 1s),
              ServiceStopResult::NoManager);
}

TEST_F(ServiceStop, AServiceThatNeverStopsIsWaitedForOnlyUpToTheLimit) {
    FakeSystemd fake;
    fake.deactivatingQueries = -1;
    // Running out of time still counts as Done: the result says that the stop was accepted, not
    // that the service has ended. The short limit keeps the test quick.
    EXPECT_EQ(stop(fake, 400ms), ServiceStopResult::Done);
    EXPECT_EQ(fake.currentState(), "deactivating");
    // The stop is asked for once and not repeated while waiting.
    EXPECT_EQ(fake.stops, 1);
}

}  // namespace
