/*
 * Checks that the facts about a machine become three usage events and that a non-empty "GA_PC"
 * value in the store keeps a later report silent. The fixture gives a test a store in its own
 * temporary folder, and its helper turns the events into "category|action|label" lines, so a whole
 * report is compared with one list.
 */
#include "install/machine_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using Events = std::vector<std::string>;  // "category|action|label"

const install::MachineFacts kFacts{"Debian GNU/Linux 12 (bookworm)", true, "en_US", 1920, 1080};

const Events kFactEvents = {
    "PC|SysOS|Debian GNU/Linux 12 (bookworm) 64bit",
    "PC|SysLanguage|en_US",
    "PC|SysScreenResolution|1920*1080",
};

class MachineInfo : public ::testing::Test {
  protected:
    Events report(const platform::Registry& store, const install::MachineFacts& facts = kFacts) {
        Events events;
        install::reportMachineOnce(store, facts, [&](const UsageEvent& e) {
            events.push_back(e.category + "|" + e.action + "|" + e.label);
        });
        return events;
    }

    // Declared before the store, because members are built in this order and the store's path is
    // taken from it.
    testsupport::TempDir dir;
    platform::Registry store{dir / "machine.db"};
};

TEST_F(MachineInfo, ReportsOncePerMachine) {
    EXPECT_EQ(report(store), kFactEvents);
    const auto key = store.openKey(install::kDownloaderKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("GA_PC"), "1");
    EXPECT_EQ(report(store), Events{});
}

TEST_F(MachineInfo, ThirtyTwoBitSystemsSayThat) {
    install::MachineFacts facts = kFacts;
    facts.is64Bit = false;
    facts.screenWidth = 1366;
    facts.screenHeight = 768;
    const auto events = report(store, facts);
    EXPECT_EQ(events, (Events{"PC|SysOS|Debian GNU/Linux 12 (bookworm) 32bit",
                              "PC|SysLanguage|en_US", "PC|SysScreenResolution|1366*768"}));
}

TEST_F(MachineInfo, OnlyANonEmptyMarkCountsAsReported) {
    const struct {
        const char* mark;
        bool reportsAgain;
    } cases[] = {{"", true}, {"1", false}, {"0", false}, {"yes", false}};
    // The rows share one store. Reporting after the empty mark sets a mark again, and the write at
    // the top of the next pass replaces it, so a row does not depend on the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        ASSERT_TRUE(store.createKey(install::kDownloaderKey)->writeString("GA_PC", c.mark));
        EXPECT_EQ(report(store).size(), c.reportsAgain ? 3u : 0u);
    }
}

TEST_F(MachineInfo, AStoreThatCannotBeWrittenReportsEveryTime) {
    // A path below a regular file cannot be created even by root, so the mark is not kept whoever
    // runs the test.
    dir.write("blocker", "a file where the store's folder would be");
    const platform::Registry unwritable(dir / "blocker" / "machine.db");
    EXPECT_EQ(report(unwritable), kFactEvents);
    EXPECT_EQ(report(unwritable), kFactEvents);
}

}  // namespace
