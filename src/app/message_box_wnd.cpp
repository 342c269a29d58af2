#include "app/message_box_wnd.h"

#include <QStringList>

#include "app/accessible_names.h"
#include "app/app_identity.h"
#include "app/box_window.h"
#include "app/cause_line.h"
#include "app/control_names.h"
#include "app/message_kinds.h"
#include "install/language_texts.h"
#include "skin/toolkit/markup.h"

namespace {

constexpr const char* kBoxLayout = "MessageBox.xml";
constexpr auto& kControls = app::kMessageBoxControls;
// With a cause below it, the text keeps at least the height that centres one
// or two lines on the icon.
constexpr int kDescribeMinHeight = 60;

}  // namespace

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind,
                             int language, const base::NetworkFailure& cause)
    : MessageBoxWnd(services, kind, language,
                    services.skin ? app::causeLine(*services.skin, cause, language) : QString()) {}

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services, install::MessageKind kind,
                             int language, QString causeLine)
    : MessageBoxWnd(services, app::boxContent(kind), kind, language, std::move(causeLine)) {}

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services, const app::BoxContent& content,
                             int language)
    : MessageBoxWnd(services, content, content.kind, language, QString()) {}

MessageBoxWnd::MessageBoxWnd(const app::WindowServices& services,
                             std::optional<app::BoxContent> content, install::MessageKind kind,
                             int language, QString causeLine)
    : SkinWindow(services.skin),
      m_services(services),
      m_content(std::move(content)),
      m_kind(kind),
      m_language(language),
      m_causeLine(std::move(causeLine)) {
    setWindowTitle(app::kProductName);
    setAccessibleRole(QAccessible::AlertMessage);
    setFocusOnShow(defaultButton());
}

// The cancel question's safe answer is "No"; every other box has one button
// to answer with.
const char* MessageBoxWnd::defaultButton() const {
    return m_kind == install::MessageKind::CancelQuestion ? kControls.no : kControls.yes;
}

bool MessageBoxWnd::Create() {
    return create(kBoxLayout);
}

install::BoxAnswer MessageBoxWnd::ShowModal(QWidget* owner) {
    if (!Create()) return install::BoxAnswer::Dismissed;
    app::attachToOwner(*this, owner);
    showModal(owner);
    return m_answer;
}

void MessageBoxWnd::initWindow() {
    app::followLanguageDirection(*this, m_language);
    fillTexts();
    showCause();
    setAccessibleDescription(description());
}

// Without a "message_page" group the skin's own texts stay; the icon and
// the buttons still follow the kind.
void MessageBoxWnd::fillTexts() {
    app::nameBoxControls(*this, m_language);
    if (!m_content) return;
    const app::BoxContent& content = *m_content;
    setControlBackground(kControls.icon, content.icon);
    setControlVisible(kControls.no, app::hasNoButton(m_kind));
    const auto texts = install::languageGroup(package(), m_language, "message_page");
    if (!texts) return;
    const auto text = [&texts](const char* key) {
        return QString::fromStdString(install::textIn(*texts, key));
    };
    setControlText(kControls.yes, text(content.yesKey));
    setControlText(kControls.no, text(content.noKey));
    setControlText(kControls.describe, text(content.describeKey));
    setControlText(kControls.question, text(content.questionKey));
}

// The box grows to hold the line, in whatever language and at whatever length.
void MessageBoxWnd::showCause() {
    if (m_causeLine.isEmpty()) return;
    setControlText(kControls.cause, m_causeLine);
    setControlVisible(kControls.cause, true);
    app::fitTextHeight(*this, kControls.describe, kDescribeMinHeight);
    app::fitTextHeight(*this, kControls.cause);
    app::fitRowToColumn(*this, kControls.body, kControls.texts);
}

// What a screen reader says of the box after its name: every text it holds.
QString MessageBoxWnd::description() const {
    QStringList parts;
    for (const char* control : {kControls.describe, kControls.question, kControls.cause}) {
        const QString text = skin::markupToPlainText(controlText(control)).simplified();
        if (!text.isEmpty()) parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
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
