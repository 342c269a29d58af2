#include "install/panel_toggles.h"

namespace install {

PanelStep pressSettings(PanelFlags& flags, int shownPanel) {
    PanelStep step;
    if (flags.settingsOpen && shownPanel == kSettingsPanel) {
        step.compact = true;
        flags.settingsOpen = false;
        return step;
    }
    // Closed, or open below the licence panel that the link brought up:
    // the press shows the settings again.
    step.reportSettings = true;
    step.selectPanel = kSettingsPanel;
    flags.settingsOpen = true;
    return step;
}

PanelStep clickLicenceLink(PanelFlags& flags, int shownPanel) {
    PanelStep step;
    if (flags.licenceOpen && shownPanel == kLicencePanel) {
        step.compact = true;
        flags.licenceOpen = false;
        return step;
    }
    step.selectPanel = kLicencePanel;
    flags.licenceOpen = true;
    return step;
}

PanelStep SettingsPanels::start() const {
    PanelStep folded;
    folded.compact = true;
    return inSpace(folded);
}

PanelStep SettingsPanels::pressSettings() {
    return follow(install::pressSettings(m_flags, m_foldingPanel));
}

PanelStep SettingsPanels::clickLicenceLink() {
    return follow(install::clickLicenceLink(m_flags, m_foldingPanel));
}

// The folding rules run on the panel a growing window shows, so that a
// fixed window's presses send the same events.
PanelStep SettingsPanels::follow(const PanelStep& folding) {
    if (folding.selectPanel) m_foldingPanel = *folding.selectPanel;
    return inSpace(folding);
}

PanelStep SettingsPanels::inSpace(PanelStep folding) const {
    if (m_space == PanelSpace::Grows || !folding.compact) return folding;
    folding.compact = false;
    folding.selectPanel = kSettingsPanel;
    return folding;
}

}  // namespace install
