// Starting a run: the Install button, the session's checks, the running
// page and the run's thread.
#include <QCoreApplication>

#include "app/control_names.h"
#include "app/install_ui_main_wnd.h"
#include "install/language_texts.h"
#include "install/slide_rules.h"

namespace {

constexpr int kRunWaitStepMs = 20;
const QColor kGreyCaptions(74, 74, 74);

}  // namespace

void InstallUIMainWnd::onInstallClick() {
    m_session.reportInstallPress(m_settings.improvementChosen(), m_language,
                                 m_settings.typedFolder());
    StartInstall();
}

int InstallUIMainWnd::StartInstall() {
    const install::RunCheck check = m_session.prepareRun(m_settings.typedFolder());
    showCheckBox(check);
    if (!check.ready()) return -1;
    m_settings.showFolder(check.installFolder);
    selectTab(app::kFrameControls.pages, app::kRunningPage);
    selectTab(app::kSettingsControls.blocks, app::kFinishedBlock);
    app::fitMainWindow(*this, true);
    centerOver(nullptr);
    m_running.prepareForRun();
    m_finished.prepareForRun(QString::fromStdString(
        install::languageText(package(), "install_page", "start_app", m_language)));
    m_session.startRun(*this, m_language, check.installFolder);
    const bool white = install::hasWhiteCaptions(m_session.product().Software_id);
    m_running.slideshow().start(install::slideInterval(install::kInstallerKind), GetFontName(),
                                white ? QColor(Qt::white) : kGreyCaptions,
                                       m_services.prefersReducedMotion());
    return 0;
}

// A folder the run cannot use is named with its reason.
void InstallUIMainWnd::showCheckBox(const install::RunCheck& check) {
    using Outcome = install::RunCheck::Outcome;
    if (check.outcome == Outcome::FolderUnusable) {
        ShowFolderFailure(check.installFolder, check.refusal);
    } else if (check.outcome == Outcome::NoRoom) {
        ShowSpaceFailure(install::MessageKind::NoEnoughSpace, check.installFolder);
    } else if (const auto box = check.box()) {
        ShowMessageBox(*box);
    }
}

std::optional<install::InstallRun::End> InstallUIMainWnd::WaitForRun() {
    // The run may be waiting for the UI thread (a box, a queued change).
    while (m_session.runActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, kRunWaitStepMs);
    return m_session.joinRun();
}
