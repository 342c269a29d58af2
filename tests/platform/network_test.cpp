/*
 * Checks, on literal flag lists and not the machine's real interfaces, that the network counts as
 * alive once one non-loopback interface is both up and running.
 */
#include "platform/network.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <vector>

namespace {
using platform::InterfaceState;

TEST(Network, OnlyANonLoopbackInterfaceThatIsUpAndRunningCounts) {
    const unsigned upRunning = IFF_UP | IFF_RUNNING;
    struct Case {
        // An empty list is not alive, and further flags such as IFF_MULTICAST do no harm.
        std::vector<InterfaceState> interfaces;
        bool alive;
    } cases[] = {
        {{}, false},
        {{{"lo", upRunning | IFF_LOOPBACK}}, false},
        {{{"eth0", IFF_UP}}, false},       // cable unplugged
        {{{"eth0", IFF_RUNNING}}, false},  // administratively down
        {{{"lo", upRunning | IFF_LOOPBACK}, {"eth0", upRunning}}, true},
        {{{"eth0", IFF_UP}, {"wlan0", upRunning | IFF_MULTICAST}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::anyInterfaceAlive(c.interfaces), c.alive);
}

}  // namespace
