// The settings and licence panels below the top area: which press opens,
// switches or closes which panel, and when the window grows or shrinks.
#pragma once

#include <optional>

namespace install {

// Pages of "set_layout".
inline constexpr int kLicencePanel = 0;
inline constexpr int kSettingsPanel = 1;

struct PanelFlags {
    bool settingsOpen = false;  // opened by "install_setting", not yet closed by it
    bool licenceOpen = false;   // opened by the licence link, not yet closed by it
};

struct PanelStep {
    bool reportSettings = false;     // send ("DownloaderInfo00", "DownloadSetting", "")
    std::optional<int> selectPanel;  // page of "set_layout" to select
    bool compact = false;            // true: 360 high, false: 560 high
};

PanelStep pressSettings(PanelFlags& flags, int shownPanel);
PanelStep clickLicenceLink(PanelFlags& flags, int shownPanel);

}  // namespace install
