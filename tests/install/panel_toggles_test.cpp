/*
 * Plays sequences of presses on the settings button and the licence link through the panel rules
 * and compares what the window would show after them. The first part calls the free functions,
 * which keep their state in the PanelFlags handed to them; the second goes through SettingsPanels,
 * which holds that state itself and has a start step. In both, a returned PanelStep is applied to
 * a small model of the window: a report counted, a panel selected or left as it is, a compact
 * height of 360 or a full one of 560.
 */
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
        // A step without a panel leaves the shown one alone, which is how a closing press folds
        // the window without switching pages.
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
    // One height and one panel per press. In "SLS" the first S opens the settings (560, panel 1),
    // L lays the licence over them (panel 0), and the second S finds them open but not shown, so
    // it selects panel 1 again and reports a second time instead of closing.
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
    // Both are open and the control's own panel is the shown one, so either press folds instead of
    // switching.
    install::PanelFlags flags{true, true};
    EXPECT_EQ(install::pressSettings(flags, install::kSettingsPanel).selectPanel, std::nullopt);
    EXPECT_EQ(install::clickLicenceLink(flags, install::kLicencePanel).selectPanel, std::nullopt);
}

// A settings page over SettingsPanels, from its start through the presses.
struct PageRecord {
    std::vector<int> heights;
    std::vector<int> shown;
    int settingsReports = 0;
};

PageRecord pressOn(install::PanelSpace space, const std::string& presses) {
    install::SettingsPanels panels(space);
    PageRecord record;
    int shownPanel = install::kLicencePanel;  // the tab layout starts on its first page
    const auto apply = [&](const install::PanelStep& step) {
        if (step.reportSettings) ++record.settingsReports;
        if (step.selectPanel) shownPanel = *step.selectPanel;
        record.heights.push_back(step.compact ? 360 : 560);
        record.shown.push_back(shownPanel);
    };
    // The start step is recorded like a press, so the lists are one entry longer than the presses.
    apply(panels.start());
    for (char control : presses)
        apply(control == 'S' ? panels.pressSettings() : panels.clickLicenceLink());
    return record;
}

TEST(SettingsPanels, AFixedWindowAlwaysShowsAPanelAndSendsTheEventsOfAGrowingOne) {
    // "LSLL" tells the two apart: the last L closes the licence, so a growing window shrinks to
    // 360 and stays on panel 0, while a fixed one keeps 560 and turns to panel 1. The reports are
    // the same, one from the single S.
    const struct {
        std::string presses;
        std::vector<int> growingHeights;
        std::vector<int> growingShown;
        std::vector<int> fixedShown;
        int settingsReports;
    } cases[] = {
        {"SSS", {360, 560, 360, 560}, {0, 1, 1, 1}, {1, 1, 1, 1}, 2},
        {"LLL", {360, 560, 360, 560}, {0, 0, 0, 0}, {1, 0, 1, 0}, 0},
        {"LSL", {360, 560, 560, 560}, {0, 0, 1, 0}, {1, 0, 1, 0}, 1},
        {"LSLL", {360, 560, 560, 560, 360}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 1}, 1},
        {"SLSS", {360, 560, 560, 560, 360}, {0, 1, 0, 1, 1}, {1, 1, 0, 1, 1}, 2},
        // The licence folded while the settings stay open beneath it: a fixed
        // window shows the settings, and the next press still reports them.
        {"SLLS", {360, 560, 560, 360, 560}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        const PageRecord growing = pressOn(install::PanelSpace::Grows, c.presses);
        EXPECT_EQ(growing.heights, c.growingHeights);
        EXPECT_EQ(growing.shown, c.growingShown);
        EXPECT_EQ(growing.settingsReports, c.settingsReports);

        const PageRecord fixed = pressOn(install::PanelSpace::Fixed, c.presses);
        EXPECT_EQ(fixed.heights, std::vector<int>(c.presses.size() + 1, 560));
        EXPECT_EQ(fixed.shown, c.fixedShown);
        EXPECT_EQ(fixed.settingsReports, c.settingsReports);
    }
}

}  // namespace
