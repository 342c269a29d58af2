// Asks the person at the screen for a proxy's user name and password in the
// skinned sign-in box. On the UI thread the box shows at once, in a modal
// loop of its own; any other thread has it shown on the UI thread and
// sleeps until it is answered.
//
// The rule that keeps this from deadlocking: the UI thread never blocks on
// a thread that may ask. It keeps its events going while it waits (as
// InstallUIMainWnd::WaitForRun does), or it calls cancelAll() first.
//
// What is typed is returned, never logged or stored; only the user name
// last given for a proxy is kept, to fill in when that proxy refuses it.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/proxy_sign_in.h"
#include "skin/data/skin_package.h"

class ProxySignInWnd;
class QEventLoop;
class QWidget;

namespace app {

class ProxySignInPrompt final : public base::ProxySignInPrompt {
  public:
    // Made on the UI thread. `language`: the index of the current language;
    // `owner`: the window the box belongs to, or null while there is none.
    // Both are called on the UI thread.
    ProxySignInPrompt(std::shared_ptr<const skin::SkinPackage> skin, std::function<int()> language,
                      std::function<QWidget*()> owner);
    // Cancels what is still open: threads waiting in ask() return nothing.
    // No thread may call ask() once the prompt is going, and every ask() on
    // the UI thread has returned.
    ~ProxySignInPrompt() override;
    ProxySignInPrompt(const ProxySignInPrompt&) = delete;
    ProxySignInPrompt& operator=(const ProxySignInPrompt&) = delete;

    // From any thread; nothing when the person cancels.
    std::optional<base::ProxyCredentials> ask(const std::string& proxyHost,
                                              base::SignInRequest request) override;
    // The UI thread waits for another thread's question with its events
    // going, so that the question can show; other threads may block.
    bool waitHere(const std::function<bool()>& answered) override;
    void questionClosed() override;

    // From any thread: every open question is answered as cancelled, its box
    // closed, and every later one is cancelled at once.
    void cancelAll();

  private:
    struct Waiting;

    bool onUiThread() const;
    // On the UI thread.
    std::optional<base::ProxyCredentials> askHere(const std::string& proxyHost,
                                                  base::SignInRequest request);
    void closeOpenBoxes();

    std::shared_ptr<const skin::SkinPackage> m_skin;
    std::function<int()> m_language;
    std::function<QWidget*()> m_owner;
    // Shared with the questions in flight, which may outlive a cancelled prompt.
    std::shared_ptr<Waiting> m_waiting;
    // Queued calls reach the UI thread through it; they go with it.
    QObject m_uiThread;
    // UI thread only.
    std::map<std::string, std::string> m_lastUser;
    std::vector<QPointer<ProxySignInWnd>> m_openBoxes;
    QPointer<QEventLoop> m_waitLoop;
};

}  // namespace app
