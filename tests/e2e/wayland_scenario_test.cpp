// Setup on a Wayland desktop: weston inside the test's X display, Setup a
// client of it, driven through weston's window. What it tells the
// compositor (app id, titles, one size at a time, never growing) and a
// fresh install up to the finished page.
#include <gmock/gmock.h>

#include <regex>

#include "e2e/scenario.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The sizes each window's xdg_toplevel was given as its minimum and its
// maximum ("650x560"), in the order they were sent, repeats left out.
struct SizeHints {
    std::vector<std::string> minimum;
    std::vector<std::string> maximum;
};

SizeHints sizeHints(const std::string& protocol) {
    static const std::regex kHint(R"(-> xdg_toplevel@\d+\.set_(min|max)_size\((\d+), (\d+)\))");
    SizeHints hints;
    for (std::sregex_iterator it(protocol.begin(), protocol.end(), kHint), end; it != end; ++it) {
        auto& sizes = (*it)[1] == "min" ? hints.minimum : hints.maximum;
        const std::string size = (*it)[2].str() + "x" + (*it)[3].str();
        if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
    }
    return hints;
}

class WaylandScenario : public Scenario {
  protected:
    void SetUp() override {
        Scenario::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
        wayland = std::make_unique<WaylandDesktop>(desktop);
        if (!wayland->ready()) GTEST_SKIP() << "no Wayland desktop: " << wayland->failure();
    }

    std::unique_ptr<WaylandDesktop> wayland;
};

TEST_F(WaylandScenario, AFreshInstallShowsTheOptionsAtOnceAndTheWindowNeverGrows) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(startSetup(wayland.get()));
    user->shot("welcome");

    // The options show from the start: the folder is typed without opening them.
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(runToTheFinishedPage());
    EXPECT_TRUE(fs::exists(productFolder() / kProductProgram));

    const std::string protocol = fileText(user->protocolLog());
    EXPECT_THAT(protocol, HasSubstr("set_app_id(\"quornhaven-setup\")"));
    EXPECT_THAT(protocol, HasSubstr("set_title(\"Quornhaven Oskra\")"));
    EXPECT_THAT(protocol, Not(HasSubstr("MSGUIDemo")));
    const SizeHints hints = sizeHints(protocol);
    EXPECT_THAT(hints.minimum, ElementsAre("650x560", "650x360"));
    EXPECT_EQ(hints.maximum, hints.minimum);
}

}  // namespace
}  // namespace e2e
