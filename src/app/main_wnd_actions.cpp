// What the window does when the user acts on it, and its private messages.
#include "app/install_ui_main_wnd.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_container.h"

void InstallUIMainWnd::notify(const skin::Notification& notification) {
    if (notification.type.compare(QLatin1String("link"), Qt::CaseInsensitive) == 0)
        onLink(notification);
    if (notification.type == QLatin1String("click")) {
        onClick(notification);
    } else if (notification.type == QLatin1String("itemselect")) {
        onItemSelect(notification);
    } else if (notification.type == QLatin1String("selectchanged")) {
        onSlideDotSelected(notification.sender);
    }
}

void InstallUIMainWnd::onClick(const skin::Notification& notification) {
    const QString& sender = notification.sender;
    if (sender == QLatin1String("closebtn") || sender == QLatin1String("install_closebtn")) {
        RequestClose();
    } else if (sender == QLatin1String("minbtn")) {
        report("DownloaderInfo", "ClickHide");
        showMinimized();
    } else if (sender == QLatin1String("install_minbtn")) {
        showMinimized();
    } else if (sender == QLatin1String("browser_btn")) {
        report("DownloaderInfo", "ClickBrowse");
        BrowseInstallFolder();
    } else if (sender == QLatin1String("license_checkbox")) {
        onLicenceCheckClick();
    } else if (sender == QLatin1String("install_btn")) {
        onInstallClick();
    } else if (sender == QLatin1String("start_app")) {
        onStartAppClick();
    } else if (sender.startsWith(QLatin1String("image_play_option"))) {
        // A click on the dot already selected changes nothing but the period.
        auto* dot = find<skin::SkinOption>(sender);
        if (dot && dot->isSelected()) onSlideDotSelected(sender);
    } else if (sender == QLatin1String("install_setting")) {
        applyPanelStep(install::pressSettings(m_panels, selectedTab("set_layout")));
    }
}

void InstallUIMainWnd::onLink(const skin::Notification& notification) {
    if (notification.sender == QLatin1String("license_link")) {
        applyPanelStep(install::clickLicenceLink(m_panels, selectedTab("set_layout")));
    } else if (notification.sender == QLatin1String("text_fail_advice")) {
        onAdviceLink();
    }
}

void InstallUIMainWnd::onItemSelect(const skin::Notification& notification) {
    if (notification.sender != QLatin1String("language_combox") || !m_pLanguageCombo) return;
    m_nLanguage = m_pLanguageCombo->currentIndex();
    ApplyLanguage();
}

// The check box reports its click before it toggles: a selected box is
// being cleared.
void InstallUIMainWnd::onLicenceCheckClick() {
    const bool clearing = m_pLicenseCheck && m_pLicenseCheck->isSelected();
    if (clearing) {
        report("DownloaderInfo00", "DisagreeTermsService");
    } else {
        report("DownloaderInfo", "AgreeProxy");
    }
    setControlEnabled("install_btn", !clearing);
}

void InstallUIMainWnd::applyPanelStep(const install::PanelStep& step) {
    if (step.reportSettings) report("DownloaderInfo00", "DownloadSetting");
    if (step.selectPanel) selectTab("set_layout", *step.selectPanel);
    SetCompactHeight(step.compact);
}

void InstallUIMainWnd::SetCompactHeight(bool compact) {
    resize(kWindowWidth, compact ? kCompactHeight : kFullHeight);
    update();
}

void InstallUIMainWnd::RequestClose() {
    if (m_nCloseMode == 1) {
        hide();
        m_services.releaseInstanceLock();
        report("CrashRate", "Close", {}, true);
        report("DownloaderInfo", "CloseInstallCompleteWindow");
        m_services.quitMessageLoop();
        return;
    }
    report("DownloaderInfo", "CloseDownloadWindow");
    ShowMessageBox(static_cast<install::MessageKind>(m_nCloseMode));
}

bool InstallUIMainWnd::handleMessage(const skin::WindowMessage& message) {
    switch (message.id) {
        case kMsgShowPanelButtons:
            setControlVisible("install_setting", true);
            setControlVisible("license_link", true);
            return true;
        case kMsgRunEnded:
            showNormal();
            resize(kWindowWidth, kCompactHeight);
            centerOver(nullptr);
            return true;
        case kMsgDeletePackage:
            DeleteDownloadedPackage();
            return true;
        default:
            return false;
    }
}

// Alt+F4 and the window manager's close end the program at once, in every
// phase, without the cancel question.
bool InstallUIMainWnd::onSystemClose() {
    report("CrashRate", "Close", {}, true);
    m_services.quitMessageLoop();
    return false;
}
