// The window's start: the session opens over the skin's configuration
// labels, the folder edit shows the default root, and the display language
// is chosen.
#include <QIcon>

#include "app/control_names.h"
#include "app/app_identity.h"
#include "app/install_ui_main_wnd.h"
#include "app/screen_size.h"
#include "install/language_rules.h"

namespace {

constexpr const char* kMainLayout = "InstallMainWnd.xml";
constexpr const char* kWindowIcon = "skin/app_icon.png";
const QColor kDisabledText(0xFF, 0xFF, 0xFF, 0xFF);

}  // namespace

InstallUIMainWnd::InstallUIMainWnd(app::WindowServices services)
    : SkinWindow(services.skin),
      m_services(std::move(services)),
      m_session(m_services.session),
      m_language(install::startLanguageFor(m_services.uiLanguageId()).language) {
    setWindowTitle(app::kProductName);
}

InstallUIMainWnd::~InstallUIMainWnd() {
    WaitForRun();
}

bool InstallUIMainWnd::Create() {
    return create(kMainLayout);
}

void InstallUIMainWnd::initWindow() {
    InitWindow();
}

void InstallUIMainWnd::InitWindow() {
    setDisabledTextColor(kDisabledText);
    // Enter on the first window presses Install, as the window invites.
    setFocusOnShow(app::kSettingsControls.install);
    m_finished.hideFailure();
    m_settings.showFolder(m_session.defaultInstallRoot().string());
    m_session.open([this](std::string_view name) { return configureLabel(name); },
                   FuntionImpl::GetScreenSize());
    setWindowIcon(QIcon(images().pixmap(kWindowIcon)));
    DetectLanguage();
}

// The configuration labels are hidden controls of the skin.
std::string InstallUIMainWnd::configureLabel(std::string_view name) const {
    return controlText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .toStdString();
}

void InstallUIMainWnd::report(const std::string& category, const std::string& action,
                              const std::string& label, bool sendNow) const {
    m_services.report()({category, action, label, sendNow});
}
