// The proxy sign-in box as the person at the screen meets it, and the prompt
// that shows it for the network threads.
#include <QAccessible>
#include <QScreen>
#include <QWindow>
#include <atomic>
#include <thread>

#include "app/proxy_sign_in_prompt.h"
#include "app/proxy_sign_in_wnd.h"
#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_widgets.h"
#include "support/key_presses.h"

namespace {

using base::ProxyCredentials;
using base::SignInRequest;
using Answer = std::optional<ProxyCredentials>;

// Drives the real sign-in box with key presses and clicks and checks what the prompt's ask()
// returns. A question asked on the UI thread holds it until the box is answered or cancelled, so a
// test first registers its steps with whenBoxShows, then asks; expectations about the box live
// inside those steps. The prompt takes its language and owner window from callbacks into the
// fixture, so a test changes the language or ownerGiven field before it asks. The last two tests
// ask from a worker thread while the UI thread runs the events the box needs.
constexpr const char* kProxy = "proxy.example.com:3128";
constexpr int kChinese = 2;
constexpr int kFrench = 5;
constexpr int kArabic = 8;

QString focusedName(const QWidget& box) {
    return box.focusWidget() ? box.focusWidget()->objectName() : QString();
}

void press(QWidget& box, int key) {
    testsupport::pressKey(box, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
}

// GoogleTest builds a new fixture for each test, so a user name the prompt remembers, or a
// cancelAll, does not carry over into the next test.
class ProxySignIn : public apptest::ShownWindow {
  protected:
    std::string text(const char* key, int inLanguage = 0) const {
        return install::languageText(window->package(), "proxy_sign_in", key, inLanguage);
    }
    QWidget* owner() const { return ownerGiven ? window.get() : nullptr; }

    int language = 0;
    bool ownerGiven = true;
    // Both callbacks read the members above at the time of the call, not at construction. The
    // prompt stands after them because members are destroyed in reverse order: the fields the
    // callbacks use outlive it.
    app::ProxySignInPrompt prompt{harness.skin(), [this] { return language; },
                                  [this] { return owner(); }};
};

TEST_F(ProxySignIn, WhatIsTypedComesBack) {
    // Shows that the steps ran at all: expectations inside a callback that is never called would
    // fail nothing.
    bool seen = false;
    apptest::whenBoxShows<ProxySignInWnd>([&](ProxySignInWnd& box) {
        seen = true;
        EXPECT_EQ(box.windowTitle(), "Quornhaven Oskra");
        EXPECT_EQ(box.windowHandle()->transientParent(), window->windowHandle());
        EXPECT_EQ(box.controlText("signin_text").toStdString(),
                  "The proxy server proxy.example.com:3128 asks you to sign in.");
        EXPECT_FALSE(box.isControlVisible("signin_refused"));
        EXPECT_EQ(box.find<skin::SkinEdit>("signin_password")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(focusedName(box), "signin_user");
        testsupport::typeText(box, "alice");
        press(box, Qt::Key_Tab);
        testsupport::typeText(box, "s3cret pass");
        press(box, Qt::Key_Return);
    });
    EXPECT_EQ(prompt.ask(kProxy, SignInRequest::First), (ProxyCredentials{"alice", "s3cret pass"}));
    EXPECT_TRUE(seen);
    EXPECT_EQ(apptest::shownBox<ProxySignInWnd>(), nullptr);
}

// Every way out but OK answers nothing, whatever was typed; Enter presses
// the button that has the focus.
TEST_F(ProxySignIn, EveryOtherWayOutCancels) {
    const struct {
        const char* what;
        std::function<void(ProxySignInWnd&)> leave;
    } cases[] = {
        {"Escape", [](ProxySignInWnd& box) { press(box, Qt::Key_Escape); }},
        {"Cancel", [](ProxySignInWnd& box) { apptest::click(box, "btn_cancel"); }},
        {"the close button", [](ProxySignInWnd& box) { apptest::click(box, "closebtn"); }},
        {"the window manager's close", [](ProxySignInWnd& box) { box.close(); }},
        {"Enter on Cancel",
         [](ProxySignInWnd& box) {
             // From the user name, three Tabs pass the password and OK and stop on Cancel, so the
             // Return that follows presses Cancel, not OK.
             for (int tab = 0; tab < 3; ++tab) press(box, Qt::Key_Tab);
             press(box, Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::whenBoxShows<ProxySignInWnd>([&c](ProxySignInWnd& box) {
            testsupport::typeText(box, "alice");
            c.leave(box);
        });
        EXPECT_EQ(prompt.ask(kProxy, SignInRequest::First), std::nullopt);
    }
}

// Tab goes round user name, password, OK, Cancel and the close button with
// the ring on each, Shift+Tab the other way; in Arabic, whose rows read from
// the right, OK (on the right) still comes before Cancel.
TEST_F(ProxySignIn, TabGoesRoundInReadingOrder) {
    // Starts with the control after the user name, where the focus begins, and ends back on it, so
    // five Tabs make one full round.
    const std::vector<QString> round{"signin_password", "btn_ok", "btn_cancel", "closebtn",
                                     "signin_user"};
    for (const int inLanguage : {0, kArabic}) {
        SCOPED_TRACE(inLanguage);
        language = inLanguage;
        apptest::whenBoxShows<ProxySignInWnd>([&](ProxySignInWnd& box) {
            EXPECT_EQ(box.layoutDirection(),
                      inLanguage == kArabic ? Qt::RightToLeft : Qt::LeftToRight);
            if (inLanguage == kArabic) {
                EXPECT_GT(box.control("btn_ok")->widget()->x(),
                          box.control("btn_cancel")->widget()->x());
            }
            std::vector<QString> forwards;
            for (std::size_t step = 0; step < round.size(); ++step) {
                press(box, Qt::Key_Tab);
                forwards.push_back(focusedName(box));
                EXPECT_EQ(box.ringedControl(), box.focusWidget()) << forwards.back().toStdString();
            }
            EXPECT_EQ(forwards, round);
            std::vector<QString> backwards;
            // The forward round ended on the user name, so the first Shift+Tab goes to the close
            // button and the fifth is back on the user name.
            for (std::size_t step = 0; step < round.size(); ++step) {
                press(box, Qt::Key_Backtab);
                backwards.push_back(focusedName(box));
            }
            EXPECT_EQ(backwards, (std::vector<QString>{"closebtn", "btn_cancel", "btn_ok",
                                                       "signin_password", "signin_user"}));
            press(box, Qt::Key_Escape);
        });
        prompt.ask(kProxy, SignInRequest::First);
    }
}

// After a refusal the box says so and offers the user name given last for
// that proxy, never the password.
TEST_F(ProxySignIn, ARefusalIsSaidAndTheUserNameOffered) {
    apptest::whenBoxShows<ProxySignInWnd>([](ProxySignInWnd& box) {
        testsupport::typeText(box, "alice");
        press(box, Qt::Key_Tab);
        testsupport::typeText(box, "wrong");
        press(box, Qt::Key_Return);
    });
    prompt.ask(kProxy, SignInRequest::First);

    // The order matters, as each case ends by answering bob. The refusal for kProxy comes first,
    // while alice is still the last name given there. By the third case that name is bob, yet a
    // first request must offer nothing.
    const struct {
        const char* proxy;
        SignInRequest request;
        bool refusalShown;
        QString user;
    } cases[] = {
        {kProxy, SignInRequest::AfterRefusal, true, "alice"},
        {"other.example.com:8080", SignInRequest::AfterRefusal, true, ""},
        {kProxy, SignInRequest::First, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.proxy) + (c.refusalShown ? " refused" : " first"));
        apptest::whenBoxShows<ProxySignInWnd>([&c, this](ProxySignInWnd& box) {
            EXPECT_EQ(box.isControlVisible("signin_refused"), c.refusalShown);
            // The refusal text is set in every case, even while the control is hidden; only its
            // visibility and the accessible description depend on the request.
            EXPECT_EQ(box.controlText("signin_refused").toStdString(), text("RefusedText"));
            EXPECT_EQ(box.accessibleDescription().contains(box.controlText("signin_refused")),
                      c.refusalShown);
            EXPECT_EQ(box.controlText("signin_user"), c.user);
            EXPECT_EQ(box.controlText("signin_password"), "");
            EXPECT_EQ(focusedName(box), "signin_user");
            // Typing replaces the name offered.
            testsupport::typeText(box, "bob");
            press(box, Qt::Key_Return);
        });
        // Only the name was typed, so the password comes back empty; this is still an answer and
        // differs from the nullopt of a cancelled box.
        EXPECT_EQ(prompt.ask(c.proxy, c.request), (ProxyCredentials{"bob", ""}));
    }
}

// A screen reader meets a dialog that says what the proxy asks, and fields
// named by their labels (without the colon, full-width ones included).
TEST_F(ProxySignIn, ScreenReadersHearTheQuestionAndTheFieldsByTheirLabels) {
    const struct {
        int language;
        QString user;
        QString password;
    } cases[] = {
        {0, "User name", "Password"},
        {kFrench, "Nom d'utilisateur", "Mot de passe"},
        {kChinese, QString::fromUtf8("用户名"), QString::fromUtf8("密码")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        language = c.language;
        apptest::whenBoxShows<ProxySignInWnd>([&c](ProxySignInWnd& box) {
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
            EXPECT_EQ(dialog->role(), QAccessible::Dialog);
            EXPECT_EQ(dialog->text(QAccessible::Description), box.controlText("signin_text"));
            const auto nameOf = [&box](const char* control) {
                return QAccessible::queryAccessibleInterface(box.control(control)->widget())
                    ->text(QAccessible::Name);
            };
            EXPECT_EQ(nameOf("signin_user"), c.user);
            EXPECT_EQ(nameOf("signin_password"), c.password);
            EXPECT_EQ(
                nameOf("closebtn").toStdString(),
                install::languageText(box.package(), "accessibility", "CloseName", c.language));
            press(box, Qt::Key_Escape);
        });
        prompt.ask(kProxy, SignInRequest::First);
    }
}

// Before the main window shows (the configuration is asked first) the box
// is a window of its own in the middle of the screen.
TEST_F(ProxySignIn, WithoutAShownOwnerTheBoxStandsAlone) {
    // Both rounds run with the window hidden: first the prompt gets no owner at all, then an owner
    // that exists but is not on screen. Neither may give the box a transient parent.
    window->hide();
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "the owner not shown yet" : "no owner");
        ownerGiven = given;
        apptest::whenBoxShows<ProxySignInWnd>([](ProxySignInWnd& box) {
            EXPECT_EQ(box.windowHandle()->transientParent(), nullptr);
            const QRect screen = box.screen()->availableGeometry();
            // Leaves room for rounding, as the centre of a rectangle is a whole pixel: one pixel
            // off on each axis gives 1 + 1 = 2 and passes.
            EXPECT_LE((box.geometry().center() - screen.center()).manhattanLength(), 2);
            press(box, Qt::Key_Escape);
        });
        prompt.ask(kProxy, SignInRequest::First);
    }
}

TEST_F(ProxySignIn, AWorkerWaitsForTheAnswerTypedOnTheUiThread) {
    std::atomic<bool> returned = false;
    Answer answer;
    apptest::whenBoxShows<ProxySignInWnd>([&](ProxySignInWnd& box) {
        EXPECT_FALSE(returned) << "the worker went on before the box was answered";
        testsupport::typeText(box, "carol");
        press(box, Qt::Key_Tab);
        testsupport::typeText(box, "pw");
        apptest::click(box, "btn_ok");
    });
    std::thread worker([&] {
        // answer is a plain variable: the worker writes it before it sets returned, and this
        // thread reads it only after join().
        answer = prompt.ask(kProxy, SignInRequest::First);
        returned = true;
    });
    // Runs events until the worker is done. Joining straight away would block the very thread that
    // has to show the box.
    EXPECT_TRUE(apptest::processUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(answer, (ProxyCredentials{"carol", "pw"}));
}

// The way out for a UI thread that must wait for a thread that may be
// asking: cancelAll answers the worker while the UI thread runs no event,
// closes its box, and every later question is cancelled at once.
TEST_F(ProxySignIn, CancelAllFreesAWorkerTheUiThreadWaitsFor) {
    // Starts out filled, so a nullopt at the end can only come from ask().
    Answer answer = ProxyCredentials{"not", "answered"};
    std::thread worker([&] { answer = prompt.ask(kProxy, SignInRequest::First); });
    bool joined = false;
    apptest::whenBoxShows<ProxySignInWnd>([&](ProxySignInWnd& box) {
        testsupport::typeText(box, "alice");
        prompt.cancelAll();
        // No event runs between cancelAll and this join, so the worker must have been freed by
        // cancelAll itself; an answer that needed the event loop would hang here.
        worker.join();
        joined = true;
        EXPECT_FALSE(box.isVisible());
    });
    EXPECT_TRUE(apptest::processUntil([&] { return joined; }));
    // If the box never showed, the worker is still joinable, and destroying a joinable std::thread
    // ends the program. It is cancelled and joined here so the test can fail normally.
    if (!joined) {
        prompt.cancelAll();
        worker.join();
    }
    EXPECT_EQ(answer, std::nullopt);

    std::thread later([&] { answer = prompt.ask(kProxy, SignInRequest::First); });
    // Joined without running events: a question asked after cancelAll must return without any help
    // from this thread.
    later.join();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(prompt.ask(kProxy, SignInRequest::AfterRefusal), std::nullopt);
    // Lets a box that one of the late questions might have queued come up before the check that
    // there is none.
    apptest::processPending();
    EXPECT_EQ(apptest::shownBox<ProxySignInWnd>(), nullptr);
}

}  // namespace
