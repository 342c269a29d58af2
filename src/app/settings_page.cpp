/*
 * Drives the controls of the settings page: its panels, check boxes, language list, licence text,
 * folder and disk space. The order of panels is decided by m_panels, and this class only carries
 * its steps out in the window. Controls are looked up by name at each use, and where a skin lacks
 * one the methods fall back to a fixed answer. The space texts are built from stored templates, so
 * these are set before showSpace() runs.
 */
#include "app/settings_page.h"

#include "app/control_names.h"
#include "base/printf_template.h"
#include "install/language_rules.h"
#include "platform/disk_space.h"
#include "skin/data/language_table.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"

namespace {

constexpr auto& kControls = app::kSettingsControls;
// The configuration label with the product's size for the "space needed" text.
constexpr const char* kProductSizeLabel = "ProductSize";
constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

QString qText(std::string_view text) {
    // The length is passed along because a string view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SettingsPage::SettingsPage(skin::SkinWindow& window, install::PanelSpace space)
    : m_window(window), m_panels(space) {}

install::PanelStep SettingsPage::showFirstPanel() {
    return showPanel(m_panels.start());
}

install::PanelStep SettingsPage::pressSettings() {
    return showPanel(m_panels.pressSettings());
}

install::PanelStep SettingsPage::clickLicenceLink() {
    return showPanel(m_panels.clickLicenceLink());
}

install::PanelStep SettingsPage::showPanel(const install::PanelStep& step) {
    // A step without a panel leaves the current one showing. The step is returned either way, so
    // that the caller can act on the rest of it.
    if (step.selectPanel) m_window.selectTab(kControls.panels, *step.selectPanel);
    return step;
}

void SettingsPage::showPanelButtons(bool shown) {
    m_window.setControlVisible(kControls.settingsButton, shown);
    m_window.setControlVisible(kControls.licenceLink, shown);
}

bool SettingsPage::licenceAgreed() const {
    const auto* check = m_window.find<skin::SkinOption>(kControls.licenceCheck);
    // A skin without the check box counts as not agreed.
    return check && check->isSelected();
}

void SettingsPage::enableInstall(bool enabled) {
    m_window.setControlEnabled(kControls.install, enabled);
}

bool SettingsPage::improvementChosen() const {
    const auto* check = m_window.find<skin::SkinOption>(kControls.improvementCheck);
    return check && check->isSelected();
}

std::optional<int> SettingsPage::languageItemFor(int requested) const {
    // One flag for each item, hidden ones included, so that a position in the list is also the
    // item's number in the combo. Without a combo the list is empty.
    std::vector<bool> visible;
    if (const auto* combo = m_window.find<skin::SkinCombo>(kControls.language)) {
        for (int item = 0; item < combo->count(); ++item)
            visible.push_back(combo->isItemVisible(item));
    }
    return install::chooseLanguageItem(visible, requested);
}

void SettingsPage::selectLanguageItem(std::optional<int> item) {
    auto* combo = m_window.find<skin::SkinCombo>(kControls.language);
    if (!combo) return;
    if (item) {
        combo->selectItem(*item);
    } else {
        // No item was chosen, so the list falls back to its first one.
        combo->setCurrentIndex(0);
    }
}

int SettingsPage::selectedLanguageItem() const {
    const auto* combo = m_window.find<skin::SkinCombo>(kControls.language);
    // Without a combo the first language counts as selected.
    return combo ? combo->currentIndex() : 0;
}

bool SettingsPage::showLicence(int language, std::int32_t siteId) {
    // The language indexes the table directly, so it must be a valid index there. The entry names
    // the control that holds this language's licence text.
    const QString licence =
        qText(skin::kLanguages[static_cast<std::size_t>(language)].licenceControl);
    // Leaves before anything is changed, so the licence shown before stays in place.
    if (!m_window.control(licence)) return false;
    m_window.setControlText(kControls.licenceText, m_window.controlText(licence));
    // The height depends on the language and the site, so it is set anew with each text.
    m_window.setControlFixedHeight(kControls.licenceTextLayout,
                                   install::licenceHeight(language, siteId));
    return true;
}

std::string SettingsPage::typedFolder() const {
    return m_window.controlText(kControls.folder).toStdString();
}

void SettingsPage::showFolder(const std::string& folder) {
    m_window.setControlText(kControls.folder, QString::fromStdString(folder));
}

void SettingsPage::setSpaceNeededTemplate(std::string spaceNeeded) {
    m_spaceNeededTemplate = std::move(spaceNeeded);
}

void SettingsPage::setSpaceFreeTemplate(std::string spaceFree) {
    m_spaceFreeTemplate = std::move(spaceFree);
}

void SettingsPage::measureFreeSpace(const std::string& folder) {
    const auto space = platform::diskSpace(folder);
    // If the folder's disk cannot be measured, the last known figure stays and is shown again.
    // 53687091200 free bytes become 50.
    if (space) {
        m_freeSpaceGB = static_cast<float>(static_cast<double>(space->totalFree) / kBytesPerGiB);
    }
    showSpace();
}

void SettingsPage::showSpace() {
    m_window.setControlText(kControls.spaceFree,
                            QString::fromStdString(base::formatWithDouble(
                                m_spaceFreeTemplate, static_cast<double>(m_freeSpaceGB))));
    // The product's size is read from another control of the window, so that label has to be
    // filled before this text is built.
    m_window.setControlText(
        kControls.spaceNeeded,
        QString::fromStdString(base::formatWithString(
            m_spaceNeededTemplate, m_window.controlText(kProductSizeLabel).toStdString())));
}
