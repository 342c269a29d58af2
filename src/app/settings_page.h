// The settings page before a run: the licence and settings panels, the
// licence check box, the language, the installation folder with the space
// it needs and has, and the Install button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "install/panel_toggles.h"
#include "skin/toolkit/skin_window.h"

class SettingsPage {
  public:
    SettingsPage(skin::SkinWindow& window, install::PanelSpace space);

    // The panel shown (selected here) and the window's height, before any
    // press and after each.
    install::PanelStep showFirstPanel();
    install::PanelStep pressSettings();
    install::PanelStep clickLicenceLink();
    // The buttons that open the panels, hidden while a language applies.
    void showPanelButtons(bool shown);

    bool licenceAgreed() const;
    void enableInstall(bool enabled);
    bool improvementChosen() const;

    // The language item to select for a requested one (see
    // chooseLanguageItem); nothing when no item is visible.
    std::optional<int> languageItemFor(int requested) const;
    // Selects it (item 0 for nothing); a change raises "itemselect".
    void selectLanguageItem(std::optional<int> item);
    int selectedLanguageItem() const;
    // The language's licence text, at its height; false when the skin has
    // no licence for it.
    bool showLicence(int language, std::int32_t siteId);

    // The folder the path edit shows, as typed.
    std::string typedFolder() const;
    void showFolder(const std::string& folder);

    // The language's templates of the two space labels.
    void setSpaceNeededTemplate(std::string spaceNeeded);
    void setSpaceFreeTemplate(std::string spaceFree);
    // Shows the free space where folder lies, when it can be measured.
    void measureFreeSpace(const std::string& folder);
    void showSpace();

  private:
    install::PanelStep showPanel(const install::PanelStep& step);

    skin::SkinWindow& m_window;
    install::SettingsPanels m_panels;
    float m_freeSpaceGB = 0;
    std::string m_spaceNeededTemplate;
    std::string m_spaceFreeTemplate;
};
