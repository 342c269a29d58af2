// The display language: chosen at start from the user's UI language,
// switched by the combo box, applied to every text at once.
#include "app/accessible_names.h"
#include "app/control_names.h"
#include "app/install_ui_main_wnd.h"
#include "install/language_rules.h"
#include "install/language_texts.h"
#include "skin/data/language_table.h"

void InstallUIMainWnd::DetectLanguage() {
    const install::StartLanguage start = install::startLanguageFor(m_services.uiLanguageId());
    m_language = start.language;
    report("DownloaderInfo00", "Country", start.countryName);
    SelectLanguageItem(m_language);
    ApplyLanguage();
    applyPanelStep(m_settings.showFirstPanel());
}

// The language is set before the item: selecting it raises "itemselect",
// which applies the item's language.
void InstallUIMainWnd::SelectLanguageItem(int index) {
    const std::optional<int> item = m_settings.languageItemFor(index);
    m_language = item.value_or(0);
    m_settings.selectLanguageItem(item);
}

void InstallUIMainWnd::onLanguageSelected() {
    m_language = m_settings.selectedLanguageItem();
    ApplyLanguage();
}

void InstallUIMainWnd::ApplyLanguage() {
    if (m_language < 0 || m_language >= skin::kLanguageCount) return;
    if (m_settings.showLicence(m_language, m_session.product().Site_id)) {
        const skin::LanguageInfo& language = skin::kLanguages[static_cast<std::size_t>(m_language)];
        report("DownloaderInfo00", "LanguageSetting", std::string(language.settingLabel));
    }

    const auto texts = install::languageGroup(package(), m_language, "install_page");
    // A file without the group leaves every text as it is.
    if (!texts) return;
    setLayoutDirection(install::isRightToLeft(m_language) ? Qt::RightToLeft : Qt::LeftToRight);
    // Backwards, so that the first of two labels of one name wins.
    for (auto label = texts->rbegin(); label != texts->rend(); ++label) {
        const auto& [key, text] = *label;
        if (key == app::kRunningControls.progressLabel) m_running.setProgressTemplate(text);
        if (key == app::kSettingsControls.spaceNeeded) m_settings.setSpaceNeededTemplate(text);
        if (key == app::kSettingsControls.spaceFree) m_settings.setSpaceFreeTemplate(text);
        setControlText(QString::fromStdString(key), QString::fromStdString(text));
    }
    m_settings.showPanelButtons(false);
    m_settings.showSpace();
    app::nameMainWindowControls(*this, m_language);
    // The panel buttons come back once the new texts have been laid out.
    onUiThread([this] { m_settings.showPanelButtons(true); });
}

QString InstallUIMainWnd::GetFontName() const {
    return QString::fromStdString(install::captionFontName(m_language));
}
