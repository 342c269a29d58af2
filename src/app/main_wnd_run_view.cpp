// The window as the view of a run: progress, boxes, the finished block in
// its two forms and the end of a run. Called from the run's thread, applied
// on the UI thread in call order.
#include "app/cause_line.h"
#include "app/control_names.h"
#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"

void InstallUIMainWnd::ShowProgress(float percent) {
    onUiThread([this, percent] { m_running.showProgress(percent); });
}

void InstallUIMainWnd::EnableSlideTimer(bool on) {
    onUiThread([this, on] { m_running.slideshow().enableHelperTimer(on); });
}

// Widgets belong to the UI thread: a worker's box is shown there while the
// worker waits for it to close.
install::BoxAnswer InstallUIMainWnd::ShowMessageBox(install::MessageKind kind) {
    return ShowNetworkFailure(kind, {});
}

install::BoxAnswer InstallUIMainWnd::ShowNetworkFailure(install::MessageKind kind,
                                                        const base::NetworkFailure& cause) {
    install::BoxAnswer answer = install::BoxAnswer::Dismissed;
    onUiThread(
        [this, kind, &cause, &answer] {
            MessageBoxWnd box(m_services, kind, m_language, cause);
            answer = box.ShowModal(this);
        },
        Delivery::Waited);
    return answer;
}

void InstallUIMainWnd::ShowFolderFailure(const std::string& folder,
                                         platform::FolderRefusal reason) {
    onUiThread(
        [this, &folder, reason] {
            const QString line = m_services.skin
                                     ? app::folderLine(*m_services.skin, folder, reason, m_language)
                                     : QString();
            MessageBoxWnd box(m_services, install::MessageKind::PathError, m_language, line);
            box.ShowModal(this);
        },
        Delivery::Waited);
}

void InstallUIMainWnd::ShowSpaceFailure(install::MessageKind kind, const std::string& folder) {
    onUiThread(
        [this, kind, &folder] {
            const QString line =
                m_services.skin ? app::spaceLine(*m_services.skin, folder, m_language) : QString();
            MessageBoxWnd box(m_services, kind, m_language, line);
            box.ShowModal(this);
        },
        Delivery::Waited);
}

install::BoxAnswer InstallUIMainWnd::ShowInstallerStartFailure(int error) {
    install::BoxAnswer answer = install::BoxAnswer::Dismissed;
    onUiThread(
        [this, error, &answer] {
            const QString line = m_services.skin
                                     ? app::installerStartLine(*m_services.skin, error, m_language)
                                     : QString();
            MessageBoxWnd box(m_services, install::MessageKind::InstallFailed, m_language, line);
            answer = box.ShowModal(this);
        },
        Delivery::Waited);
    return answer;
}

void InstallUIMainWnd::ShowInstallerAlreadyRunning() {
    onUiThread([this] {
        m_running.showText(m_services.skin
                               ? app::installerAlreadyRunningLine(*m_services.skin, m_language)
                               : QString());
    });
}

void InstallUIMainWnd::SetShortcutHint(const std::string& markup) {
    onUiThread([this, markup] { m_finished.setShortcutHint(markup); });
}

void InstallUIMainWnd::ShowFailure(const std::string& retryText) {
    onUiThread([this, retryText] { m_finished.showFailure(retryText); });
}

void InstallUIMainWnd::EndRun() {
    onUiThread([this] {
        const bool unseen = IsOutOfSight();
        m_running.slideshow().stop();
        selectTab(app::kFrameControls.pages, app::kSettingsPage);
        m_closeQuits = true;
        // Back to the front, at the compact size, where the user can see it.
        showNormal();
        app::fitMainWindow(*this, true);
        centerOver(nullptr);
        focusFinishedBlock();
        if (unseen) NotifyRunEnd();
    });
}

// The focus goes where the next step is: Start Now or Try again, else the
// close button; never into a field the finished page hides.
void InstallUIMainWnd::focusFinishedBlock() {
    if (!focusControl(app::kFinishedControls.start)) focusControl(app::kFrameControls.closeButton);
}

void InstallUIMainWnd::ShowStartChoice(bool startButton, bool shortcutHint) {
    onUiThread([this, startButton, shortcutHint] {
        m_finished.showStartChoice(startButton, shortcutHint);
        focusFinishedBlock();
    });
}
