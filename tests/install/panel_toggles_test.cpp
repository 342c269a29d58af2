#include "install/panel_toggles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts of the main window the presses act on.
struct PanelWindow {
    install::PanelFlags flags;
    int shownPanel = install::kLicencePanel;  // the tab layout starts on its first page
    int height = 360;
    int settingsReports = 0;

    void apply(const install::PanelStep& step) {
        if (step.reportSettings) ++settingsReports;
        if (step.selectPanel) shownPanel = *step.selectPanel;
        height = step.compact ? 360 : 560;
    }
    // 'S' presses "install_setting", 'L' clicks the licence link.
    void press(char control) {
        apply(control == 'S' ? install::pressSettings(flags, shownPanel)
                             : install::clickLicenceLink(flags, shownPanel));
    }
};

TEST(PanelToggles, SequencesOfPresses) {
    const struct {
        std::string presses;
        std::vector<int> heights;
        std::vector<int> shown;
        int settingsReports;
        bool settingsOpen;
        bool licenceOpen;
    } cases[] = {
        {"SSS", {560, 360, 560}, {1, 1, 1}, 2, true, false},
        {"LL", {560, 360}, {0, 0}, 0, false, false},
        {"LS", {560, 560}, {0, 1}, 1, true, true},
        // The settings stay "open" beneath the licence: the next press switches back.
        {"SLS", {560, 560, 560}, {1, 0, 1}, 2, true, true},
        {"SLSS", {560, 560, 560, 360}, {1, 0, 1, 1}, 2, false, true},
        {"LSL", {560, 560, 560}, {0, 1, 0}, 1, true, true},
        {"LSLL", {560, 560, 560, 360}, {0, 1, 0, 0}, 1, true, false},
        {"SSLL", {560, 360, 560, 360}, {1, 1, 0, 0}, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        PanelWindow window;
        std::vector<int> heights;
        std::vector<int> shown;
        for (char control : c.presses) {
            window.press(control);
            heights.push_back(window.height);
            shown.push_back(window.shownPanel);
        }
        EXPECT_EQ(heights, c.heights);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(window.settingsReports, c.settingsReports);
        EXPECT_EQ(window.flags.settingsOpen, c.settingsOpen);
        EXPECT_EQ(window.flags.licenceOpen, c.licenceOpen);
    }
}

TEST(PanelToggles, ClosingPressesSelectNoPanel) {
    install::PanelFlags flags{true, true};
    EXPECT_EQ(install::pressSettings(flags, install::kSettingsPanel).selectPanel, std::nullopt);
    EXPECT_EQ(install::clickLicenceLink(flags, install::kLicencePanel).selectPanel, std::nullopt);
}

}  // namespace
