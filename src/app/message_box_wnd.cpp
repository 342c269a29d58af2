#include "app/message_box_wnd.h"

#include <QWindow>

#include "app/accessible_names.h"
#include "app/app_identity.h"
#include "app/control_names.h"
#include "app/message_kinds.h"
#include "install/language_texts.h"

namespace {

constexpr const char* kBoxLayout = "MessageBox.xml";
constexpr auto& kControls = app::kMessageBoxControls;

}  // namespace

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind,
                             int language)
    : SkinWindow(services.skin), m_services(services), m_kind(kind), m_language(language) {
    setWindowTitle(app::kProductName);
    setAccessibleRole(QAccessible::AlertMessage);
    setFocusOnShow(defaultButton());
}

// The cancel question's safe answer is "No"; every other box has one button
// to answer with.
const char* MessageBoxWnd::defaultButton() const {
    return m_kind == install::MessageKind::CancelQuestion ? kControls.no : kControls.yes;
}

install::BoxAnswer MessageBoxWnd::ShowModal(QWidget* owner) {
    if (!create(kBoxLayout)) return install::BoxAnswer::Dismissed;
    if (owner) {
        if (owner->isMinimized()) owner->showNormal();
        // Window managers keep a box with its owner, above it, off the taskbar.
        winId();
        if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->windowHandle());
    }
    showModal(owner);
    return m_answer;
}

void MessageBoxWnd::initWindow() {
    fillTexts();
}

// Without a "message_page" group the skin's own texts stay; the icon and
// the buttons still follow the kind.
void MessageBoxWnd::fillTexts() {
    app::nameBoxControls(*this, m_language);
    const std::optional<app::BoxContent> kind = app::boxContent(m_kind);
    if (!kind) return;
    setControlBackground(kControls.icon, kind->icon);
    setControlVisible(kControls.no, m_kind == install::MessageKind::CancelQuestion);
    const auto texts = install::languageGroup(package(), m_language, "message_page");
    if (!texts) return;
    const auto text = [&texts](const char* key) {
        return QString::fromStdString(install::textIn(*texts, key));
    };
    setControlText(kControls.yes, text(kind->yesKey));
    setControlText(kControls.no, text(kind->noKey));
    setControlText(kControls.describe, text(kind->describeKey));
    setControlText(kControls.question, text(kind->questionKey));
    setAccessibleDescription((text(kind->describeKey) + ' ' + text(kind->questionKey)).trimmed());
}

void MessageBoxWnd::notify(const skin::Notification& notification) {
    if (notification.type == QLatin1String("click")) onClick(notification.sender);
}

void MessageBoxWnd::onClick(const QString& sender) {
    if (sender == QLatin1String(kControls.yes)) {
        if (m_kind == install::MessageKind::CancelQuestion) {
            m_services.report()({"CrashRate", "Close", "", true});
            m_services.exitProcess();
            return;
        }
        answer(install::BoxAnswer::Yes);
    } else if (sender == QLatin1String(kControls.no)) {
        answer(install::BoxAnswer::No);
    } else if (sender == QLatin1String(kControls.closeButton)) {
        answer(install::BoxAnswer::CloseButton);
    } else if (sender == QLatin1String(kControls.minimiseButton)) {
        showMinimized();
    }
}

void MessageBoxWnd::answer(install::BoxAnswer answer) {
    m_answer = answer;
    closeWindow(answer == install::BoxAnswer::Yes ? 1 : 0);
}

// Enter presses the button with the focus (which takes it itself) or else
// the one the box opened with; Escape answers as the close button does.
bool MessageBoxWnd::handleKey(int key) {
    if (key == Qt::Key_Return) {
        onClick(QLatin1String(defaultButton()));
    } else if (key == Qt::Key_Escape) {
        onClick(QLatin1String(kControls.closeButton));
    }
    return true;
}
