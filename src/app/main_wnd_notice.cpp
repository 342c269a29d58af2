// A run that ends out of the user's sight: a desktop notification in the
// current language that brings the window back when the user picks it.
#include <QApplication>
#include <QEvent>

#include "app/app_identity.h"
#include "app/install_ui_main_wnd.h"
#include "install/language_texts.h"

bool InstallUIMainWnd::IsOutOfSight() const {
    if (!isVisible() || isMinimized()) return true;
    // Wayland keeps minimising to the compositor: a window the user has
    // left for another counts as out of sight.
    return m_services.windowSystem == app::WindowSystem::Wayland && !isActiveWindow();
}

void InstallUIMainWnd::NotifyRunEnd() {
    const char* result = m_finished.showsFailure() ? "text_fail_retry" : "finish_label";
    const platform::DesktopNotice notice{
        app::kProductName,
        app::kAppId,
        app::kProductName,
        install::languageText(package(), "install_page", result, m_language),
        app::kAppId,
        install::languageText(package(), "accessibility", "NotifyShowText", m_language)};
    m_runEndNotice = m_services.notifyDesktop(notice, [this](const std::string& token) {
        onUiThread([this, token] { BringBack(token); });
    });
    // X11 marks the window urgent; Qt's Wayland platform has no such mark
    // and asks the compositor to activate it where it can.
    QApplication::alert(this);
    if (m_services.windowSystem == app::WindowSystem::Wayland) activateWindow();
}

void InstallUIMainWnd::BringBack(const std::string& activationToken) {
    showNormal();
    raise();
    // Qt's Wayland platform activates with the token the notification
    // service handed over, and takes it out of the environment again.
    if (m_services.windowSystem == app::WindowSystem::Wayland && !activationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    activateWindow();
}

// Back in front by any way: the notice has said what it had to.
void InstallUIMainWnd::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) m_runEndNotice.reset();
    SkinWindow::changeEvent(event);
}
