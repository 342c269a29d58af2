// The window's start: controls, the product record, default paths, the log
// file, the start events and the display language.
#include <easylogging++.h>

#include <QIcon>

#include "app/install_ui_main_wnd.h"
#include "app/screen_size.h"
#include "base/funtion_impl.h"
#include "base/logging.h"
#include "install/installer_kind.h"
#include "install/machine_info.h"
#include "install/path_rules.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_label.h"
#include "skin/toolkit/skin_widgets.h"

namespace {

constexpr const char* kMainLayout = "InstallMainWnd.xml";
constexpr const char* kWindowTitle = "Quornhaven Oskra";
const QColor kDisabledText(0xFF, 0xFF, 0xFF, 0xFF);

}  // namespace

InstallUIMainWnd::InstallUIMainWnd(app::WindowServices services)
    : SkinWindow(services.skin), m_services(std::move(services)) {
    setWindowTitle(kWindowTitle);
}

bool InstallUIMainWnd::Create() {
    return create(kMainLayout);
}

void InstallUIMainWnd::initWindow() {
    InitWindow();
}

void InstallUIMainWnd::InitWindow() {
    m_bRetry = false;
    m_nSlideCount = CountSlideImages();
    setDisabledTextColor(kDisabledText);
    lookUpControls();
    for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"})
        setControlVisible(name, false);
    SetAdviceUrl({});

    m_nDownloaderId = numericLabel("Downloader_id");
    const std::int32_t siteId = numericLabel("Site_id");
    const std::int32_t languageId = numericLabel("Language_id");
    m_nGifDuration = numericLabel("Gif_duration");
    m_nNeedStart = numericLabel("NeedStart_flag");
    loadConfiguration(siteId, languageId);

    setUpDefaultPaths();
    m_nSlideInterval = install::slideInterval(install::kInstallerKind);
    const ScreenSize screen = FuntionImpl::GetScreenSize();
    logStartFacts(siteId, languageId, screen);
    m_services.setProductInfo(m_pConfig->Site_id, m_pConfig->Software_name,
                              m_pConfig->Download_url);
    reportStart(screen);
    setWindowIcon(QIcon(images().pixmap("skin/app_icon.png")));
    DetectLanguage();
}

void InstallUIMainWnd::lookUpControls() {
    m_pMinBtn = find<skin::SkinButton>("minbtn");
    m_pCloseBtn = find<skin::SkinButton>("closebtn");
    m_pInstallBtn = find<skin::SkinButton>("install_btn");
    m_pLicenseCheck = find<skin::SkinOption>("license_checkbox");
    m_pLicenseLink = find<skin::SkinLabel>("license_link");
    m_pSettingBtn = find<skin::SkinButton>("install_setting");
    m_pSetLayout = find<skin::SkinTabLayout>("set_layout");
    m_pLicenseTextLayout = control("license_text_layout");
    m_pLicenseText = find<skin::SkinLabel>("license_text");
    m_pLanguageCombo = find<skin::SkinCombo>("language_combox");
    m_pPathEdit = find<skin::SkinEdit>("install_file_path_edit");
    m_pSpaceNeedLabel = find<skin::SkinLabel>("space_need");
    m_pSpaceFreeLabel = find<skin::SkinLabel>("space_free");
    m_pImprovementCheck = find<skin::SkinOption>("agree_improvement_checkbox");
    m_pPageLayout = find<skin::SkinTabLayout>("page_layout");
    m_pFailRetryText = find<skin::SkinLabel>("text_fail_retry");
    m_pFailAdviceText = find<skin::SkinLabel>("text_fail_advice");
    m_pWarningImage = control("img_warning");
    m_pStartShortcutText = find<skin::SkinLabel>("text_startshortcut");
    m_pStartBtn = find<skin::SkinButton>("start_app");
    m_pBackgroundLayout = control("backgroudlayout");
    m_pMainTab = find<skin::SkinTabLayout>("main_tablayout");
    m_pProgress = find<skin::SkinProgress>("install_progress");
    m_pProgressLabel = find<skin::SkinLabel>("install_label");
    m_pImagePlay = control("image_play");
    m_slideOptions.clear();
    for (int i = 1;; ++i) {
        auto* dot = find<skin::SkinOption>(QStringLiteral("image_play_option%1").arg(i));
        if (!dot) break;
        m_slideOptions.push_back(dot);
    }
}

int InstallUIMainWnd::CountSlideImages() const {
    int count = 0;
    while (package().find("skin/anima/" + std::to_string(count + 1) + ".png")) ++count;
    return count;
}

std::string InstallUIMainWnd::configureLabel(const char* name) const {
    return controlText(QString::fromUtf8(name)).toStdString();
}

// A label's text read as a number the way atol does: garbage gives 0.
std::int32_t InstallUIMainWnd::numericLabel(const char* name) const {
    return config::parseLong32(FuntionImpl::ToAnsi(configureLabel(name)));
}

void InstallUIMainWnd::loadConfiguration(std::int32_t siteId, std::int32_t languageId) {
    m_pConfig = m_services.makeConfigure(m_nDownloaderId, languageId, siteId);
    config::loadProductConfiguration(*m_pConfig, [this](std::string_view name) {
        return configureLabel(std::string(name).c_str());
    });
}

void InstallUIMainWnd::setUpDefaultPaths() {
    const std::string root = install::defaultInstallRoot(m_services.folders).string();
    m_strDefaultRoot = root;
    setControlText("install_file_path_edit", QString::fromStdString(root));

    std::string downloadUrl;
    if (!InitDefaultPaths(m_strDownloadDir, m_strProductFolder, downloadUrl)) return;
    m_strLogPath = m_strDownloadDir + "/" + GetPackageFileName() + ".log";
    base::configureLogFile(m_strLogPath);
}

void InstallUIMainWnd::logStartFacts(std::int32_t siteId, std::int32_t languageId,
                                     const ScreenSize& screen) const {
    LOG(INFO) << " Downloader version: " << FuntionImpl::GetFileVersionText("/proc/self/exe");
    LOG(INFO) << " Screen: " << screen.width << "*" << screen.height << ", " << screen.scale;
    LOG(INFO) << " Request For Product Config -- [Downloader Id]: " << m_nDownloaderId
              << " [Site Id]: " << siteId << " [Language Id]: " << languageId;
    m_pConfig->printContent();
}

void InstallUIMainWnd::reportStart(const ScreenSize& screen) {
    report("CrashRate", "Start");
    install::MachineFacts facts{FuntionImpl::GetOSName(), FuntionImpl::IsWow64(),
                                m_services.uiLocaleName(), screen.width, screen.height};
    install::reportMachineOnce(m_services.machineStore(), facts, m_services.report);
    report("Download", "1.Launch");
}

void InstallUIMainWnd::report(const std::string& category, const std::string& action,
                              const std::string& label, bool sendNow) const {
    m_services.report({category, action, label, sendNow});
}
