/*
 * Brings a proxy's sign-in question from whichever thread asks it to the UI thread and the answer
 * back. Off the UI thread, ask() posts a call to m_uiThread and sleeps on the shared Waiting
 * state; askHere() shows the box and its result wakes the sleeper. On the UI thread the box is run
 * directly. Cancelling sets a flag that is never taken back, wakes all sleepers and closes the
 * open boxes and the wait loop.
 */
#include "app/proxy_sign_in_prompt.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <mutex>

#include "app/proxy_sign_in_wnd.h"

namespace app {

// What askers and the UI thread share. The mutex guards the flag and the fields of every question;
// one condition variable serves all questions, which is why changes notify all waiters and each
// looks at its own question.
struct ProxySignInPrompt::Waiting {
    struct Question {
        std::optional<base::ProxyCredentials> answer;
        // Kept apart from the answer, since an empty answer is also a valid one: the person
        // cancelled.
        bool answered = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    void cancel() {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
    }
    void answer(Question& question, std::optional<base::ProxyCredentials> credentials) {
        {
            std::lock_guard lock(mutex);
            question.answer = std::move(credentials);
            question.answered = true;
        }
        changed.notify_all();
    }
    std::optional<base::ProxyCredentials> wait(Question& question) {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so an answer that came earlier is not missed,
        // and again after each wake-up, which may have been meant for another question.
        changed.wait(lock, [&] { return question.answered || cancelled; });
        // An answer already given wins over a cancel. It is moved out, so a question can be waited
        // for once.
        return question.answered ? std::move(question.answer) : std::nullopt;
    }
};

ProxySignInPrompt::ProxySignInPrompt(std::shared_ptr<const skin::SkinPackage> skin,
                                     std::function<int()> language, std::function<QWidget*()> owner)
    : m_skin(std::move(skin)),
      m_language(std::move(language)),
      m_owner(std::move(owner)),
      m_waiting(std::make_shared<Waiting>()) {}

ProxySignInPrompt::~ProxySignInPrompt() {
    cancelAll();
}

bool ProxySignInPrompt::onUiThread() const {
    // The QObject belongs to the thread that constructed the prompt, which is why that has to be
    // the UI thread.
    return QThread::currentThread() == m_uiThread.thread();
}

std::optional<base::ProxyCredentials> ProxySignInPrompt::ask(const std::string& proxyHost,
                                                             base::SignInRequest request) {
    // Posting and then sleeping here would block the very thread that has to show the box.
    if (onUiThread()) return askHere(proxyHost, request);
    // This thread keeps what it waits on, should the prompt go meanwhile.
    const std::shared_ptr<Waiting> waiting = m_waiting;
    auto question = std::make_shared<Waiting::Question>();
    {
        // Posted under the lock that cancelling takes: a prompt that is going
        // is either not asked at all, or asked while it still exists (the
        // call then goes with m_uiThread).
        std::lock_guard lock(waiting->mutex);
        if (waiting->cancelled) return std::nullopt;
        // Only queues the call, so the lock is not held while the box is open. The question is
        // captured as a shared pointer because a cancelled asker may return, and drop its own,
        // before the answer is written.
        QMetaObject::invokeMethod(
            &m_uiThread,
            [this, waiting, question, proxyHost, request] {
                waiting->answer(*question, askHere(proxyHost, request));
            },
            Qt::QueuedConnection);
    }
    return waiting->wait(*question);
}

std::optional<base::ProxyCredentials> ProxySignInPrompt::askHere(const std::string& proxyHost,
                                                                 base::SignInRequest request) {
    // The cancel may have come between posting the question and its turn on the UI thread.
    if (m_waiting->isCancelled()) return std::nullopt;
    // A window not shown yet (the configuration is asked before the main
    // window shows) owns nothing.
    QWidget* owner = m_owner();
    if (owner && !owner->isVisible()) owner = nullptr;
    std::string previousUser;
    if (const auto last = m_lastUser.find(proxyHost);
        last != m_lastUser.end() && request == base::SignInRequest::AfterRefusal)
        previousUser = last->second;
    ProxySignInWnd box(m_skin, m_language(), {proxyHost, request, previousUser});
    // The box lives on this stack frame; the list lets closeOpenBoxes() reach it while its modal
    // loop runs.
    m_openBoxes.emplace_back(&box);
    std::optional<base::ProxyCredentials> answer = box.ShowModal(owner);
    // Taken out while the box still exists: once it is destroyed, the guarded pointer in the list
    // would be null and no longer match.
    std::erase(m_openBoxes, QPointer<ProxySignInWnd>(&box));
    if (answer) m_lastUser[proxyHost] = answer->user;
    return answer;
}

bool ProxySignInPrompt::waitHere(const std::function<bool()>& answered) {
    if (!onUiThread()) return false;
    // Waits can nest, as events handled in the loop may lead to another wait. The outer loop is
    // put back when this one is done.
    const QPointer<QEventLoop> outer = m_waitLoop;
    // A loop can be ended by the closing of some other question, so the condition is checked again
    // and a new loop started if need be.
    while (!answered() && !m_waiting->isCancelled()) {
        QEventLoop loop;
        m_waitLoop = &loop;
        loop.exec();
    }
    m_waitLoop = outer;
    return true;
}

void ProxySignInPrompt::questionClosed() {
    // Queued: a close that comes before the loop runs still ends it.
    QMetaObject::invokeMethod(
        &m_uiThread,
        [this] {
            if (m_waitLoop) m_waitLoop->quit();
        },
        Qt::QueuedConnection);
}

void ProxySignInPrompt::cancelAll() {
    // First the flag, then the boxes: a question whose turn comes later then finds the cancel and
    // opens no box.
    m_waiting->cancel();
    if (onUiThread()) {
        closeOpenBoxes();
    } else {
        QMetaObject::invokeMethod(
            &m_uiThread, [this] { closeOpenBoxes(); }, Qt::QueuedConnection);
    }
}

void ProxySignInPrompt::closeOpenBoxes() {
    for (const QPointer<ProxySignInWnd>& box : m_openBoxes) {
        // Null if the box has gone meanwhile. The entries are removed by askHere(), not here.
        if (box) box->close();
    }
    if (m_waitLoop) m_waitLoop->quit();
}

}  // namespace app
