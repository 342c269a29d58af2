// What the window does when the user acts on it.
#include "app/control_names.h"
#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"
#include "app/message_kinds.h"
#include "install/path_rules.h"
#include "skin/toolkit/skin_button.h"

namespace {

bool is(const QString& sender, const char* name) {
    return sender == QLatin1String(name);
}

}  // namespace

// Sorts notifications by type and passes the sender's name on. Only the link type is compared
// without regard to case; the others must match exactly.
void InstallUIMainWnd::notify(const skin::Notification& notification) {
    if (notification.type.compare(QLatin1String("link"), Qt::CaseInsensitive) == 0)
        onLink(notification.sender);
    if (notification.type == QLatin1String("click")) {
        onClick(notification.sender);
    } else if (notification.type == QLatin1String("itemselect")) {
        if (is(notification.sender, app::kSettingsControls.language)) onLanguageSelected();
    } else if (notification.type == QLatin1String("selectchanged")) {
        m_running.slideshow().onDotSelected(notification.sender);
    }
}

// Controls are told apart by name. An unlisted name falls through to the slideshow as a possible
// dot, so a new button needs its own branch before the last else.
void InstallUIMainWnd::onClick(const QString& sender) {
    const auto& frame = app::kFrameControls;
    const auto& settings = app::kSettingsControls;
    if (is(sender, frame.closeButton) || is(sender, frame.runningCloseButton)) {
        RequestClose();
    } else if (is(sender, frame.minimiseButton)) {
        report("DownloaderInfo", "ClickHide");
        showMinimized();
    } else if (is(sender, frame.runningMinimiseButton)) {
        showMinimized();
    } else if (is(sender, settings.browse)) {
        report("DownloaderInfo", "ClickBrowse");
        BrowseInstallFolder();
    } else if (is(sender, settings.licenceCheck)) {
        onLicenceCheckClick();
    } else if (is(sender, settings.install)) {
        onInstallClick();
    } else if (is(sender, app::kFinishedControls.start)) {
        onStartAppClick();
    } else if (is(sender, settings.settingsButton)) {
        applyPanelStep(m_settings.pressSettings());
    } else {
        m_running.slideshow().onDotClicked(sender);
    }
}

void InstallUIMainWnd::onLink(const QString& sender) {
    if (is(sender, app::kSettingsControls.licenceLink)) {
        applyPanelStep(m_settings.clickLicenceLink());
    } else if (is(sender, app::kFinishedControls.adviceLink)) {
        m_session.openAdviceAddress();
    }
}

// The check box reports its click before it toggles: a selected box is
// being cleared.
void InstallUIMainWnd::onLicenceCheckClick() {
    const bool clearing = m_settings.licenceAgreed();
    if (clearing) {
        report("DownloaderInfo00", "DisagreeTermsService");
    } else {
        report("DownloaderInfo", "AgreeProxy");
    }
    // Passes the state the box is about to have: if the licence counts as agreed now, this click
    // clears it and Install is disabled.
    m_settings.enableInstall(!clearing);
}

// The settings button and the licence link both end here; the step says whether to report and
// which window size follows.
void InstallUIMainWnd::applyPanelStep(const install::PanelStep& step) {
    if (step.reportSettings) report("DownloaderInfo00", "DownloadSetting");
    app::fitMainWindow(*this, step.compact);
}

// Enter on the settings page presses Install, as long as the button takes
// presses (the licence is agreed); a focused button takes Enter itself.
bool InstallUIMainWnd::handleKey(int key) {
    // Both levels are checked because the finished block lies on the settings page too, and Enter
    // there must not press Install.
    const bool settingsPage = selectedTab(app::kFrameControls.pages) == app::kSettingsPage &&
                              selectedTab(app::kSettingsControls.blocks) == app::kInstallBlock;
    if (key == Qt::Key_Return && settingsPage) {
        auto* install = find<skin::SkinButton>(app::kSettingsControls.install);
        if (install && install->isEnabled() && install->isVisible()) install->click();
        // Enter counts as handled even when Install is disabled or absent, so the base class does
        // not see it.
        return true;
    }
    return SkinWindow::handleKey(key);
}

// Returns 0 once a new folder is shown, and -1 when nothing was picked, which leaves the shown
// folder and its free space as they were.
int InstallUIMainWnd::BrowseInstallFolder() {
    const std::optional<QString> picked = m_services.pickFolder(this);
    // A picker that hands back no path counts as cancelled.
    if (!picked || picked->isEmpty()) return -1;
    m_settings.measureFreeSpace(picked->toStdString());
    // The space is measured for the folder as picked, while the path shown is the one derived from
    // it here.
    const std::string path = install::pickedInstallPath(picked->toStdString());
    report("DownloaderInfo00", "DownloadPath");
    m_settings.showFolder(path);
    return 0;
}

void InstallUIMainWnd::RequestClose() {
    // After a run the window hides at once, then the instance lock is released and the reports are
    // made before the loop is told to quit. The return keeps the cancel question from following.
    if (m_closeQuits) {
        hide();
        m_services.releaseInstanceLock();
        report("CrashRate", "Close", {}, true);
        report("DownloaderInfo", "CloseInstallCompleteWindow");
        m_services.quitMessageLoop();
        return;
    }
    report("DownloaderInfo", "CloseDownloadWindow");
    // The question depends on whether a run was started; the box's result is not read here.
    MessageBoxWnd box(m_services, app::cancelQuestion(m_session.runStarted()), m_language);
    box.ShowModal(this);
}

// Alt+F4 and the window manager's close end the program at once, before,
// during and after a run, without the cancel question.
bool InstallUIMainWnd::onSystemClose() {
    report("CrashRate", "Close", {}, true);
    m_services.quitMessageLoop();
    return false;
}
