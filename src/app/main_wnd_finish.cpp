// The finished block's button: "Try again" after a failure, showing the
// downloaded file when the package is no installer, else starting the
// installed product.
#include "app/alient_wnd.h"
#include "app/install_ui_main_wnd.h"
#include "install/language_texts.h"

void InstallUIMainWnd::onStartAppClick() {
    if (m_finished.showsFailure()) {
        m_session.retryAfterFailure();
        m_running.resetBar();
        StartInstall();
        return;
    }
    if (!m_session.packageIsInstaller()) {
        // The run fetched a file, not an installer: show it where the run put it.
        m_services.showInFileManager(m_session.packagePath());
        return;
    }
    LaunchProduct(m_session.prepareLaunch(m_settings.typedFolder()));
}

void InstallUIMainWnd::LaunchProduct(const install::Launch& launch) {
    if (launch.waitSeconds != 0) {
        // The waiting window starts the product and ends the program.
        hide();
        CAlientWnd waiting(m_services, this, m_session.product().Software_name, launch.commandLine,
                           launch.waitSeconds, m_language);
        if (waiting.ShowModal() != -1) return;
        show();  // no waiting window in this skin: start the product here
    }
    if (!m_session.startProduct(launch.commandLine)) {
        m_services.showPlainMessage(QString::fromStdString(install::languageText(
            package(), "message_page", "ClickShortcutToLaunchText", m_language)));
    }
    report("CrashRate", "Close", {}, true);
    m_services.quitMessageLoop();
}
