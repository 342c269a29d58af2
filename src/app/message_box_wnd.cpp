#include "app/message_box_wnd.h"

#include <QWindow>

#include "app/install_ui_main_wnd.h"
#include "app/message_kinds.h"
#include "install/language_texts.h"

namespace {

constexpr const char* kBoxLayout = "MessageBox.xml";
constexpr const char* kBoxTitle = "MSGUIDemo";

}  // namespace

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind,
                             int language)
    : SkinWindow(services.skin), m_services(services), m_kind(kind), m_language(language) {
    setWindowTitle(kBoxTitle);
}

int MessageBoxWnd::ShowModal(InstallUIMainWnd* owner) {
    m_owner = owner;
    if (!create(kBoxLayout)) return -1;
    if (owner) {
        if (owner->isMinimized()) owner->showNormal();
        // Window managers keep a box with its owner, above it, off the taskbar.
        winId();
        if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->windowHandle());
    }
    return showModal(owner);
}

void MessageBoxWnd::initWindow() {
    fillTexts();
}

// Without a "message_page" group the skin's own texts stay; the icon and
// the buttons still follow the kind.
void MessageBoxWnd::fillTexts() {
    const std::optional<app::BoxContent> kind = app::boxContent(m_kind);
    if (!kind) return;
    setControlBackground("iconimage", kind->icon);
    setControlVisible("btn_no", m_kind == install::MessageKind::CancelQuestion);
    const auto texts = install::languageGroup(package(), m_language, "message_page");
    if (!texts) return;
    const auto text = [&texts](const char* key) {
        return QString::fromStdString(install::textIn(*texts, key));
    };
    setControlText("btn_yes", text(kind->yesKey));
    setControlText("btn_no", text(kind->noKey));
    setControlText("msg_describe", text(kind->describeKey));
    setControlText("msg_question", text(kind->questionKey));
}

void MessageBoxWnd::notify(const skin::Notification& notification) {
    if (notification.type == QLatin1String("click")) onClick(notification.sender);
}

void MessageBoxWnd::onClick(const QString& sender) {
    if (sender == QLatin1String("btn_yes")) {
        if (m_kind == install::MessageKind::CancelQuestion) {
            m_services.report({"CrashRate", "Close", "", true});
            m_services.exitProcess();
            return;
        }
        askOwnerToDeletePackage();
        closeWindow(1);
    } else if (sender == QLatin1String("btn_no")) {
        closeWindow(0);
    } else if (sender == QLatin1String("closebtn")) {
        askOwnerToDeletePackage();
        closeWindow(0);
    } else if (sender == QLatin1String("minbtn")) {
        showMinimized();
    }
}

void MessageBoxWnd::askOwnerToDeletePackage() {
    if (m_owner && app::deletesPackage(m_kind)) m_owner->postMessage(kMsgDeletePackage);
}

// Enter and Escape do nothing in a box.
bool MessageBoxWnd::handleKey(int) {
    return true;
}
