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

}  // namespace install
