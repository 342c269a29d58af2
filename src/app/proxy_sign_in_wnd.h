// The skinned box that asks for the user name and password a proxy wants,
// in the current language. Whoever shows it deletes it once ShowModal has
// returned, outside the box's own event loop.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/proxy_sign_in.h"
#include "skin/toolkit/skin_window.h"

class ProxySignInWnd : public skin::SkinWindow {
  public:
    struct Question {
        std::string proxyHost;
        base::SignInRequest request = base::SignInRequest::First;
        std::string user;  // the user field starts with it; the password field starts empty
    };

    ProxySignInWnd(std::shared_ptr<const skin::SkinPackage> package, int language,
                   Question question);

    // Builds the box from "ProxySignIn.xml"; false when the skin cannot.
    bool Create();
    // Builds the box, ties it to its owner (without one it is a window of its
    // own, in the middle of the screen) and waits until it closes. What was
    // typed, or nothing when cancelled, closed or when the skin cannot build
    // the box.
    std::optional<base::ProxyCredentials> ShowModal(QWidget* owner);

  protected:
    void initWindow() override;
    void notify(const skin::Notification& notification) override;
    bool handleKey(int key) override;

  private:
    void fillTexts();
    void confirm();

    const int m_language;
    const Question m_question;
    std::optional<base::ProxyCredentials> m_answer;
};
