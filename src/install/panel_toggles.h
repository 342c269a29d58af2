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

// Whether the window may grow to show a panel. One that may not (Wayland,
// where the compositor cannot be asked to move it back onto the screen)
// shows a panel from the start: the settings, until the link shows the
// licence; a press that would fold a panel shows the settings instead.
enum class PanelSpace { Grows, Fixed };

// The panels of one settings page. Usage events follow the presses alone,
// the same in either space.
class SettingsPanels {
  public:
    explicit SettingsPanels(PanelSpace space) : m_space(space) {}

    // What the page shows before any press.
    PanelStep start() const;
    PanelStep pressSettings();
    PanelStep clickLicenceLink();

  private:
    // A step of the folding rules as this page shows it.
    PanelStep follow(const PanelStep& folding);
    PanelStep inSpace(PanelStep folding) const;

    PanelSpace m_space;
    PanelFlags m_flags;
    // The panel a window that grows would show (hidden while it is folded).
    int m_foldingPanel = kLicencePanel;
};

}  // namespace install
