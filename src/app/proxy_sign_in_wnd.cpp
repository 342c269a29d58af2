/*
 * Shows the sign-in box modally and hands back what was typed. ShowModal() builds the box, ties it
 * to its owner and blocks in the modal loop; initWindow() fills in the texts and fits the layout
 * to them. OK and Enter go through confirm(), the one place that sets the answer, so every other
 * way of closing leaves it empty.
 */
#include "app/proxy_sign_in_wnd.h"

#include <QStringList>

#include "app/accessible_names.h"
#include "app/app_identity.h"
#include "app/box_window.h"
#include "app/control_names.h"
#include "base/printf_template.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_widgets.h"

namespace {

constexpr const char* kLayout = "ProxySignIn.xml";
constexpr const char* kTextGroup = "proxy_sign_in";
constexpr auto& kControls = app::kSignInControls;
// The question keeps at least the icon's height, so one line sits beside it.
constexpr int kTextMinHeight = 40;

}  // namespace

ProxySignInWnd::ProxySignInWnd(std::shared_ptr<const skin::SkinPackage> package, int language,
                               Question question)
    : SkinWindow(std::move(package)), m_language(language), m_question(std::move(question)) {
    setWindowTitle(app::kProductName);
    setAccessibleRole(QAccessible::Dialog);
    setFocusOnShow(kControls.user);
}

bool ProxySignInWnd::Create() {
    return create(kLayout);
}

std::optional<base::ProxyCredentials> ProxySignInWnd::ShowModal(QWidget* owner) {
    if (!Create()) return std::nullopt;
    app::attachToOwner(*this, owner);
    showModal(owner);
    // Still empty unless confirm() ran, so cancelling needs no code of its own.
    return m_answer;
}

// The order matters: heights are measured from the texts, so these are filled in first, and the
// row is fitted to its column once the text heights are settled.
void ProxySignInWnd::initWindow() {
    app::followLanguageDirection(*this, m_language);
    fillTexts();
    app::nameSignInControls(*this, m_language);
    if (auto* user = find<skin::SkinEdit>(kControls.user)) {
        user->setText(QString::fromStdString(m_question.user));
        // Typing replaces a user name given before.
        user->selectAll();
    }
    // The refusal line is shown, measured and read out only when the proxy has turned down an
    // earlier answer.
    const bool refused = m_question.request == base::SignInRequest::AfterRefusal;
    setControlVisible(kControls.refused, refused);
    app::fitTextHeight(*this, kControls.text, kTextMinHeight);
    if (refused) app::fitTextHeight(*this, kControls.refused);
    app::fitRowToColumn(*this, kControls.body, kControls.fields);

    // Gives screen readers the question and, after a refusal, that line too, joined by a space.
    // Read back from the controls, so it matches what is shown.
    QStringList description{controlText(kControls.text)};
    if (refused) description.append(controlText(kControls.refused));
    setAccessibleDescription(description.join(QLatin1Char(' ')));
}

void ProxySignInWnd::fillTexts() {
    const auto texts = install::languageGroup(package(), m_language, kTextGroup);
    // Without the text group the controls keep what the layout gave them.
    if (!texts) return;
    const auto text = [&texts](const char* key) {
        return QString::fromStdString(install::textIn(*texts, key));
    };
    // The text is a template; the proxy's host is put in its place so that the person sees who is
    // asking.
    setControlText(kControls.text,
                   QString::fromStdString(base::formatWithString(
                       install::textIn(*texts, "SignInText"), m_question.proxyHost)));
    setControlText(kControls.refused, text("RefusedText"));
    setControlText(kControls.userLabel, text("UserNameText"));
    setControlText(kControls.passwordLabel, text("PasswordText"));
    setControlText(kControls.ok, text("OkText"));
    setControlText(kControls.cancel, text("CancelText"));
}

void ProxySignInWnd::notify(const skin::Notification& notification) {
    // Other events of the controls are ignored; a click is told apart by the name of its sender.
    if (notification.type != QLatin1String("click")) return;
    if (notification.sender == QLatin1String(kControls.ok)) {
        confirm();
    } else if (notification.sender == QLatin1String(kControls.cancel) ||
               notification.sender == QLatin1String(kControls.closeButton)) {
        closeWindow();
    }
}

void ProxySignInWnd::confirm() {
    // Stored before closing, since ShowModal() returns it as soon as the modal loop ends. Empty
    // fields are taken as they are, giving an answer with empty strings rather than no answer.
    m_answer = base::ProxyCredentials{controlText(kControls.user).toStdString(),
                                      controlText(kControls.password).toStdString()};
    closeWindow(1);
}

// Enter confirms unless a button has the focus (it presses itself); Escape
// cancels.
bool ProxySignInWnd::handleKey(int key) {
    if (key == Qt::Key_Return) {
        confirm();
    } else if (key == Qt::Key_Escape) {
        closeWindow();
    }
    return true;
}
