// The display language: chosen at start from the user's UI language,
// switched by the combo box, applied to every text at once.
#include "app/install_ui_main_wnd.h"
#include "install/language_rules.h"
#include "install/language_texts.h"
#include "skin/data/language_table.h"
#include "skin/toolkit/skin_combo.h"

namespace {

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void InstallUIMainWnd::DetectLanguage() {
    const install::StartLanguage start = install::startLanguageFor(m_services.uiLanguageId());
    m_nLanguage = start.language;
    report("DownloaderInfo00", "Country", start.countryName);
    SelectLanguageItem(m_nLanguage);
    ApplyLanguage();
    SetCompactHeight(true);
}

void InstallUIMainWnd::SelectLanguageItem(int index) {
    std::vector<bool> visible;
    const int count = m_pLanguageCombo ? m_pLanguageCombo->count() : 0;
    for (int item = 0; item < count; ++item)
        visible.push_back(m_pLanguageCombo->isItemVisible(item));
    const std::optional<int> chosen = install::chooseLanguageItem(visible, index);
    m_nLanguage = chosen.value_or(0);
    if (!m_pLanguageCombo) return;
    // A change of selection raises "itemselect", which applies the language.
    if (chosen) {
        m_pLanguageCombo->selectItem(*chosen);
    } else {
        m_pLanguageCombo->setCurrentIndex(0);
    }
}

void InstallUIMainWnd::ApplyLanguage() {
    if (m_nLanguage < 0 || m_nLanguage >= skin::kLanguageCount) return;
    const skin::LanguageInfo& language = skin::kLanguages[static_cast<std::size_t>(m_nLanguage)];
    const QString licenceControl = qText(language.licenceControl);
    if (control(licenceControl)) {
        setControlText("license_text", controlText(licenceControl));
        report("DownloaderInfo00", "LanguageSetting", std::string(language.settingLabel));
        setControlFixedHeight("license_text_layout",
                              install::licenceHeight(m_nLanguage, m_pConfig->Site_id));
    }

    const auto texts = install::languageGroup(package(), m_nLanguage, "install_page");
    // A file without the group leaves every text as it is.
    if (!texts) return;
    setLayoutDirection(install::isRightToLeft(m_nLanguage) ? Qt::RightToLeft : Qt::LeftToRight);
    for (auto label = texts->rbegin(); label != texts->rend(); ++label) {
        const auto& [key, text] = *label;
        if (key == "install_label") m_strProgressFormat = text;
        if (key == "space_need") m_strSpaceNeedFormat = text;
        if (key == "space_free") m_strSpaceFreeFormat = text;
        setControlText(QString::fromStdString(key), QString::fromStdString(text));
    }
    setControlVisible("license_link", false);
    setControlVisible("install_setting", false);
    showFreeSpace();
    showSpaceNeeded();
    postMessage(kMsgShowPanelButtons);
}

QString InstallUIMainWnd::GetFontName() const {
    return QString::fromStdString(install::captionFontName(m_nLanguage));
}
