// The finished block: "Try again", starting the installed product, and the
// link that offers the package for a download by hand.
#include <easylogging++.h>

#include "app/alient_wnd.h"
#include "app/install_ui_main_wnd.h"
#include "base/funtion_impl.h"
#include "download/cdn_address.h"
#include "install/completion.h"
#include "install/language_texts.h"
#include "install/path_rules.h"
#include "install/pre_install_checks.h"
#include "skin/toolkit/skin_widgets.h"

void InstallUIMainWnd::onStartAppClick() {
    const bool failurePage = isControlVisible("text_fail_retry") &&
                             isControlVisible("text_fail_advice") &&
                             isControlVisible("img_warning");
    if (failurePage) {
        report("Download", "8-1.ClickTryAgain", runLabel());
        m_bRetry = true;
        if (m_pProgress) m_pProgress->setValue(0);
        StartInstall();
        return;
    }
    if (!FuntionImpl::EndsWithExe(m_pConfig->Extra_download_url)) {
        // The run fetched a file, not an installer: show it where the run put it.
        std::string workFolder;
        if (!PrepareDownloadFolder(workFolder)) workFolder.clear();
        m_services.showInFileManager(
            install::packagePath(*m_pConfig, workFolder, m_strDownloadDir));
        return;
    }
    if (install::willShowNetFrameCheck(GetInstallDir(), m_services.machineStore())) {
        m_nGifDuration = 0;
    }
    const bool now = m_nGifDuration == 0;
    report("DownloaderInfo00", "Start001", {}, now);
    report("Download", "7.ProgramLaunch", {}, now);
    LaunchProduct();
}

void InstallUIMainWnd::LaunchProduct() {
    const std::string commandLine = "\"" + GetProductExePath() + "\"";
    report("Download", "9.StartWindow", std::to_string(m_nGifDuration), m_nGifDuration == 0);
    if (m_nGifDuration != 0) {
        // The waiting window starts the product and ends the program.
        hide();
        CAlientWnd waiting(m_services, this, m_pConfig->Software_name, commandLine, m_nGifDuration,
                           m_nLanguage);
        if (waiting.ShowModal() != -1) return;
        show();  // no waiting window in this skin: start the product here
    }
    if (install::startTargetMainExe(commandLine, m_services.report) == -1) {
        m_services.showPlainMessage(QString::fromStdString(install::languageText(
            package(), "message_page", "ClickShortcutToLaunchText", m_nLanguage)));
    }
    report("CrashRate", "Close", {}, true);
    m_services.quitMessageLoop();
}

std::string InstallUIMainWnd::GetProductExePath() const {
    if (m_pConfig->state != ConfigState::Loaded) return "";
    return install::productExePath(GetInstallDir(), m_pConfig->Process_name);
}

void InstallUIMainWnd::onAdviceLink() {
    report("Download", "8-2.ClickInstallLink", runLabel());
    std::string url = GetAdviceUrl();
    if (url.empty()) url = fallbackAdviceUrl();
    if (url.empty()) return;
    LOG(INFO) << " Open Advice Url: " << url;
    m_services.run.openWebAddress(url);
}

std::string InstallUIMainWnd::fallbackAdviceUrl() const {
    const std::int32_t type = m_pConfig->Downloader_type;
    if (type != 1 && type != 2 && type != 3) return "";
    const bool wantCdn = type == 2;
    for (const auto& url : m_pConfig->downloadUrls) {
        if (isCdnAddress(url) == wantCdn) return url;
    }
    return "";
}
