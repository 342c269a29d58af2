// Skinned message boxes: texts and buttons by kind, what their buttons do,
// and boxes shown for a worker thread.
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"
#include "app/window_services.h"
#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/toolkit/reading_order.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "support/key_presses.h"

namespace {

using apptest::Event;
using apptest::Harness;
using apptest::whenBoxShows;

// Opens the program's message boxes and checks their texts, buttons, focus, answers and effect on
// the process. Most tests first register a callback with whenBoxShows() and then open the box,
// because ShowMessageBox() returns after the box has closed and the callback is what closes it.
// The harness counts exits instead of ending the process, so a callback can go on after a "Yes" to
// the cancel question and has to close the box itself. The last test lets a child process really
// end.
constexpr int kFrench = 5;

// Gives the tests a window that is already shown, and looks up expected texts in that window's own
// skin package, so an edited or translated file changes both sides of a comparison alike.
class MessageBoxes : public apptest::ShownWindow {
  protected:
    std::string text(const char* key, int language = 0) const {
        return install::languageText(window->package(), "message_page", key, language);
    }
};

TEST_F(MessageBoxes, EveryKindShowsItsTextsAndButtonsInTheCurrentLanguage) {
    // The boxes are opened after the switch, in a language other than the default, so a box that
    // always used English would fail.
    window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(kFrench);
    using install::MessageKind;
    const struct {
        MessageKind kind;
        const char* describe;
        // An empty string stands for a kind without a question; its control must then be empty,
        // and no text is looked up.
        const char* question;
        const char* yes;
        const char* no;  // nothing: no "No" button
        const char* icon;
    } cases[] = {
        {MessageKind::CancelQuestion, "CancelDesText", "CancelQueText", "YesText", "NoText",
         "skin/message_help.png"},
        {MessageKind::ProductRunning, "AppExistDesText", "AppExistQueText", "OkButtonText", nullptr,
         "skin/message_help.png"},
        {MessageKind::PathError, "PathErrorDesText", "", "OkButtonText", nullptr,
         "skin/message_exclamation.png"},
        {MessageKind::InstallTimedOut, "InstallRunTimeOutDesText", "InstallRunTimeOutQueText",
         "KeepWaitingText", "StopWaitingText", "skin/message_exclamation.png"},
        {MessageKind::VerificationFailed, "MD5FailDesText", "MD5FailQueText", "ConfirmText",
         nullptr, "skin/message_exclamation.png"},
        {MessageKind::AddressFailed, "UrlFailDexText", "UrlFailQueText", "ConfirmText", nullptr,
         "skin/message_exclamation.png"},
        {MessageKind::NoInternet, "InternetFailDesText", "InternetFailQueText", "ConfirmText",
         nullptr, "skin/message_exclamation.png"},
        {MessageKind::NetworkTimedOut, "InternetTimeoutDesText", "InternetTimeoutQueText",
         "ConfirmText", nullptr, "skin/message_exclamation.png"},
        {MessageKind::NoEnoughSpace, "NoEnoughSpaceDesText", "", "OkButtonText", nullptr,
         "skin/message_exclamation.png"},
        {MessageKind::InstallFailed, "InstallFailDesText", "", "OkButtonText", nullptr,
         "skin/message_exclamation.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Set inside the callback and checked afterwards: if no box appeared, none of the
        // expectations in the callback would have run, and the test would pass without it.
        bool seen = false;
        whenBoxShows([&](MessageBoxWnd& box) {
            seen = true;
            EXPECT_EQ(box.size(), QSize(500, 190));
            // Equal limits mean that the user cannot resize the box.
            EXPECT_EQ(box.maximumSize(), box.minimumSize());
            // Placed by the window manager with its owner, wherever that is.
            EXPECT_EQ(box.windowHandle()->transientParent(), window->windowHandle());
            EXPECT_EQ(box.windowTitle(), "Quornhaven Oskra");
            EXPECT_EQ(box.controlText("msg_describe").toStdString(), text(c.describe, kFrench));
            // A missing text reads as empty on both sides, so the equality above would hold for a
            // misspelt key; this line rules that out.
            EXPECT_FALSE(text(c.describe, kFrench).empty());
            EXPECT_EQ(box.controlText("msg_question").toStdString(),
                      *c.question ? text(c.question, kFrench) : "");
            EXPECT_EQ(box.controlText("btn_yes").toStdString(), text(c.yes, kFrench));
            EXPECT_EQ(box.isControlVisible("btn_no"), c.no != nullptr);
            if (c.no) {
                EXPECT_EQ(box.controlText("btn_no").toStdString(), text(c.no, kFrench));
            }
            EXPECT_EQ(box.control("iconimage")->backgroundImage(), c.icon);
            // "Yes" on the cancel question would count as an exit, so that kind is closed with
            // "No" and the exit count stays 0.
            apptest::click(box, c.kind == MessageKind::CancelQuestion ? "btn_no" : "btn_yes");
        });
        window->ShowMessageBox(c.kind);
        EXPECT_TRUE(seen);
        EXPECT_EQ(harness.exits, 0);
    }
}

// After a network failure a box says why in a line of its own under its
// text (the box grows where the line needs it); screen readers hear it with
// the rest. Values from the network never act as a template.
TEST_F(MessageBoxes, ANetworkCauseAddsItsLine) {
    using base::NetworkCause;
    const struct {
        NetworkCause cause;
        // Matters for a server error, where it ends up in the line: 503 gives "(503)".
        long status;
        // Empty leaves out the "issued by" part. The row with "%s" in the name shows that the name
        // is inserted as plain text and not formatted again.
        const char* issuer;
        // Empty means that the box shows no extra line.
        QString line;
    } cases[] = {
        {NetworkCause::None, 0, "", ""},
        {NetworkCause::ProxyRefused, 0, "", "The proxy server refused the connection."},
        {NetworkCause::ProxySignIn, 0, "", "The proxy server asks you to sign in."},
        {NetworkCause::NameNotFound, 0, "", "The server's name was not found."},
        {NetworkCause::CertificateUntrusted, 0, "", "The server's certificate is not trusted."},
        {NetworkCause::CertificateUntrusted, 0, "Example %s CA",
         "The server's certificate is not trusted (issued by Example %s CA)."},
        {NetworkCause::ServerError, 503, "", "The server answered with an error (503)."},
        {NetworkCause::NoAnswer, 0, "", "No answer came in time."},
        {NetworkCause::NoNetwork, 0, "", "There is no network connection."},
        {NetworkCause::WebPage, 0, "",
         "The network answered with a web page instead of the package (a sign-in page, "
         "perhaps)."},
        {NetworkCause::ShortAnswer, 0, "", "The server sent less than it announced."},
    };
    const app::WindowServices services = harness.services();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Built directly instead of through the window: show() returns at once, so the box can be
        // measured here without a callback, and the cause can be passed in.
        MessageBoxWnd box(services, install::MessageKind::AddressFailed, 0,
                          {c.cause, c.status, c.issuer});
        ASSERT_TRUE(box.Create());
        box.show();
        // The layout has to run before positions and sizes mean anything.
        apptest::processPending();
        const bool shown = !c.line.isEmpty();
        EXPECT_EQ(box.isControlVisible("msg_cause"), shown);
        EXPECT_EQ(box.controlText("msg_cause"), c.line);
        // The description joins both texts with one space, and the cause follows after another, so
        // a screen reader gets them as one passage.
        const QString said =
            QString::fromStdString(text("UrlFailDexText") + ' ' + text("UrlFailQueText"));
        EXPECT_EQ(box.accessibleDescription(), shown ? said + ' ' + c.line : said);
        EXPECT_EQ(box.width(), 500);
        if (shown) {
            const QWidget* cause = box.control("msg_cause")->widget();
            const QWidget* describe = box.control("msg_describe")->widget();
            EXPECT_TRUE(skin::isShownWhole(*cause, box));
            // The line must start at or below the lower edge of the description, so the two never
            // overlap.
            EXPECT_GE(cause->y(), describe->y() + describe->height());
            EXPECT_GE(box.height(), 190);
        } else {
            // Without a cause the box keeps the size of the other kinds; with one it may grow in
            // height but not in width.
            EXPECT_EQ(box.size(), QSize(500, 190));
        }
        box.close();
    }
}

// An installer that could not start fails with a line naming why, in the
// box's language; an errno without a line of its own is named by number.
TEST_F(MessageBoxes, AnInstallerStartFailureNamesItsCause) {
    const struct {
        // EACCES and EPERM share a line, as do ENOMEM and EAGAIN. ETXTBSY has none of its own and
        // falls back to its number, which is 26 on Linux.
        int error;
        QString line;
    } cases[] = {
        {EACCES, "The system does not allow programs to run from the download folder."},
        {EPERM, "The system does not allow programs to run from the download folder."},
        {ENOENT, "The installer file is missing."},
        {ENOEXEC, "The installer file cannot be run on this system."},
        {ENOMEM, "The system did not have the resources to start the installer."},
        {EAGAIN, "The system did not have the resources to start the installer."},
        {ETXTBSY, "The installer could not be started (error 26)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        bool seen = false;
        whenBoxShows([&](MessageBoxWnd& box) {
            seen = true;
            EXPECT_EQ(box.controlText("msg_describe").toStdString(), text("InstallFailDesText"));
            EXPECT_TRUE(box.isControlVisible("msg_cause"));
            EXPECT_EQ(box.controlText("msg_cause"), c.line);
            EXPECT_TRUE(box.accessibleDescription().endsWith(c.line));
            apptest::click(box, "btn_yes");
        });
        // "Yes" is the confirm button's answer here and carries no decision: a failed start still
        // reports which button closed the box.
        EXPECT_EQ(window->ShowInstallerStartFailure(c.error), install::BoxAnswer::Yes);
        EXPECT_TRUE(seen);
    }
}

TEST_F(MessageBoxes, CancelQuestionNoKeepsGoingAndYesEndsTheProcessAfterReporting) {
    whenBoxShows([](MessageBoxWnd& box) { apptest::click(box, "btn_no"); });
    // The click does not return until the box it opens has been answered, so the events and counts
    // below describe the finished exchange.
    window->find<skin::SkinButton>("closebtn")->click();
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo", "CloseDownloadWindow", ""}}));
    EXPECT_EQ(harness.exits, 0);
    // Neither way of ending may be used after "No": the process is not exited, and the event loop
    // is not asked to quit.
    EXPECT_EQ(harness.quits, 0);
    EXPECT_TRUE(window->isVisible());

    whenBoxShows([this](MessageBoxWnd& box) {
        apptest::click(box, "btn_yes");
        // Past this point the real process is gone; the test closes the box.
        EXPECT_EQ(harness.exits, 1);
        // The last field marks an event to be sent at once. The closing event needs it, because
        // nothing queued would survive the end of the process.
        EXPECT_EQ(harness.takeEvents(),
                  (std::vector<Event>{{"DownloaderInfo", "CloseDownloadWindow", ""},
                                      {"CrashRate", "Close", "", true}}));
        box.close();
    });
    apptest::click(*window, "closebtn");
}

// Before a run nothing is installed yet: the close button asks whether to
// leave, with the cancel question's box, answer and event.
TEST_F(MessageBoxes, BeforeARunTheCloseQuestionAsksWhetherToLeave) {
    // Copied out of the callback, since the box is gone by the time the click below returns.
    std::string described;
    whenBoxShows([&described](MessageBoxWnd& box) {
        described = box.controlText("msg_describe").toStdString();
        apptest::click(box, "btn_no");
    });
    apptest::click(*window, "closebtn");
    // The question opened directly by its kind shows "CancelDesText"; through the close button
    // before a run, the same question has this text instead.
    EXPECT_EQ(described, text("CancelNotInstalledDesText"));
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo", "CloseDownloadWindow", ""}}));
    EXPECT_EQ(harness.exits, 0);
}

// A box answers the keyboard: it opens with the focus on its safe answer,
// Enter presses the focused button (the box's safe answer when none has
// the focus), Tab moves between the buttons, Escape answers as the close
// button does, and a held key answers nothing.
TEST_F(MessageBoxes, TheKeyboardAnswersABox) {
    using install::BoxAnswer;
    using install::MessageKind;
    const struct {
        const char* what;
        MessageKind kind;
        // Pressed in this order from the initial focus. On the cancel question that is "No", so
        // Backtab moves to "Yes" and Space presses it; on the time-out question it is "Yes", so
        // Tab moves to "No".
        std::vector<int> keys;
        BoxAnswer answer;
        // Takes the focus away before the keys, so that Enter reaches the box itself and not a
        // button. Rows that leave this out keep the focus as the box set it.
        bool focusNowhere = false;
        // Sends the keys as auto-repeats. Such an Enter must not answer, so the box is still open
        // afterwards, the callback closes it, and the result is Dismissed.
        bool held = false;
    } cases[] = {
        {"Enter", MessageKind::AddressFailed, {Qt::Key_Return}, BoxAnswer::Yes},
        {"Escape", MessageKind::AddressFailed, {Qt::Key_Escape}, BoxAnswer::CloseButton},
        {"Enter on the cancel question",
         MessageKind::CancelQuestion,
         {Qt::Key_Return},
         BoxAnswer::No},
        {"Tab to Yes, Space",
         MessageKind::CancelQuestion,
         {Qt::Key_Backtab, Qt::Key_Space},
         BoxAnswer::Yes},
        {"Escape on the cancel question",
         MessageKind::CancelQuestion,
         {Qt::Key_Escape},
         BoxAnswer::CloseButton},
        {"Tab to stop waiting, Space",
         MessageKind::InstallTimedOut,
         {Qt::Key_Tab, Qt::Key_Space},
         BoxAnswer::No},
        {"Escape on the keep-waiting question",
         MessageKind::InstallTimedOut,
         {Qt::Key_Escape},
         BoxAnswer::CloseButton},
        {"Enter, the focus nowhere",
         MessageKind::AddressFailed,
         {Qt::Key_Return},
         BoxAnswer::Yes,
         true},
        {"Enter on the cancel question, the focus nowhere",
         MessageKind::CancelQuestion,
         {Qt::Key_Return},
         BoxAnswer::No,
         true},
        {"a held Enter, the focus nowhere",
         MessageKind::AddressFailed,
         {Qt::Key_Return},
         BoxAnswer::Dismissed,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString focused;
        whenBoxShows([&c, &focused](MessageBoxWnd& box) {
            // Noted before any key is pressed, because Tab and clearFocus() change it. A box
            // without a focused widget gives an empty name, which fails the check below.
            focused = box.focusWidget() ? box.focusWidget()->objectName() : QString();
            if (c.focusNowhere && box.focusWidget()) box.focusWidget()->clearFocus();
            for (int key : c.keys)
                testsupport::pressKey(box, key,
                                      key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier,
                                      key == Qt::Key_Space ? " " : "", c.held);
            // Past an exit the real process is gone; the test closes the box.
            if (box.isVisible()) box.close();
        });
        // Yes on the cancel question ends the process; here it is only counted.
        const BoxAnswer answer = window->ShowMessageBox(c.kind);
        // The harness does not end the process, so the callback closes this box and the returned
        // answer is not "Yes". The exit count is compared instead.
        if (c.kind == MessageKind::CancelQuestion && c.answer == BoxAnswer::Yes) {
            EXPECT_EQ(harness.exits, 1);
            // Reset so that the final check still catches an exit caused by one of the other rows.
            harness.exits = 0;
            continue;
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(focused, c.kind == MessageKind::CancelQuestion ? "btn_no" : "btn_yes");
    }
    EXPECT_EQ(harness.exits, 0);
}

// The window manager's close (Alt+F4) leaves the box without an answer.
TEST_F(MessageBoxes, SystemCloseOfABox) {
    whenBoxShows([](MessageBoxWnd& box) { box.close(); });
    EXPECT_EQ(window->ShowMessageBox(install::MessageKind::AddressFailed),
              install::BoxAnswer::Dismissed);
    EXPECT_EQ(harness.exits, 0);
}

TEST_F(MessageBoxes, AMissingTextIsEmpty) {
    harness.editSkin("language/language_english.xml", R"(name="CancelQueText")",
                     R"(name="SomethingElse")");
    // The fixture's window was started before the edit, so a new one takes its place and reads the
    // changed file.
    window = harness.start();
    whenBoxShows([](MessageBoxWnd& box) {
        EXPECT_EQ(box.controlText("msg_question"), "");
        // Shows that one missing entry empties its own control and leaves the other text of the
        // box in place.
        EXPECT_NE(box.controlText("msg_describe"), "");
        apptest::click(box, "btn_no");
    });
    window->ShowMessageBox(install::MessageKind::CancelQuestion);
}

// The run decides from the answer what happens to its package.
TEST_F(MessageBoxes, TheAnswerTellsWhichWayTheUserClosedTheBox) {
    const struct {
        const char* button;  // nothing: the window manager closes the box
        install::BoxAnswer answer;
    } cases[] = {{"btn_yes", install::BoxAnswer::Yes},
                 {"closebtn", install::BoxAnswer::CloseButton},
                 {nullptr, install::BoxAnswer::Dismissed}};
    for (const auto& c : cases) {
        // A null pointer cannot be printed as text, so the row without a button gets a name for
        // the trace.
        SCOPED_TRACE(c.button ? c.button : "window manager");
        whenBoxShows([&c](MessageBoxWnd& box) {
            if (c.button) {
                apptest::click(box, c.button);
            } else {
                box.close();
            }
        });
        // The three ways of closing must stay distinct: the box's own close button is not the same
        // answer as a close by the window manager.
        EXPECT_EQ(window->ShowMessageBox(install::MessageKind::VerificationFailed), c.answer);
    }
    // "No" keeps the program on the cancel question and stops waiting for
    // the installer on the time-out question.
    for (const auto kind :
         {install::MessageKind::CancelQuestion, install::MessageKind::InstallTimedOut}) {
        // Registered again for each kind, since one registration serves one box.
        whenBoxShows([](MessageBoxWnd& box) { apptest::click(box, "btn_no"); });
        EXPECT_EQ(window->ShowMessageBox(kind), install::BoxAnswer::No);
    }
    EXPECT_EQ(harness.exits, 0);
}

TEST_F(MessageBoxes, AWorkerWaitsForItsBoxAndAMinimisedWindowComesBack) {
    window->showMinimized();
    apptest::processPending();
    // Written by the worker and read by this thread, hence atomic. The flag below is set in the
    // callback, which runs on this thread while it processes events, so a plain bool is enough.
    std::atomic<bool> returned = false;
    bool seen = false;
    whenBoxShows([&](MessageBoxWnd& box) {
        seen = true;
        EXPECT_FALSE(window->isMinimized());
        // Keeps events running for 300 ms with the box open, which gives a worker that does not
        // wait enough time to return and be caught.
        apptest::processFor(300);
        EXPECT_FALSE(returned) << "the worker went on while its box was open";
        apptest::click(box, "btn_yes");
    });
    // The call comes from another thread, but Qt allows widgets on the GUI thread alone, so the
    // box has to be opened over here while the worker waits.
    std::thread worker([&] {
        window->ShowMessageBox(install::MessageKind::NoInternet);
        returned = true;
    });
    // Events must be processed before the join: joining at once would block the thread that has to
    // show the box, and both threads would wait forever.
    EXPECT_TRUE(apptest::processUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(seen);
}

}  // namespace

namespace {

// The real ending, in a child process: the close event leaves first.
TEST(MessageBoxDeathTest, CancelQuestionYesEndsTheProcessWithCodeZero) {
    // This style runs the test program anew for the child instead of continuing in a bare fork,
    // which matters because a fork copies just the calling thread and may leave locks held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Harness harness;
            app::WindowServices services = harness.services();
            services.session.run.report = [](const UsageEvent& e) {
                // Events go to standard error because that is the stream whose text EXPECT_EXIT
                // matches. The pattern ends in "$", so a "still running" line after the closing
                // event would fail the match, and the exit code 3 would fail the code check as
                // well.
                std::fprintf(stderr, "event %s/%s%s\n", e.category.c_str(), e.action.c_str(),
                             e.sendNow ? " now" : "");
            };
            services.exitProcess = [] { app::flushLogAndExit(); };
            InstallUIMainWnd window(std::move(services));
            window.Create();
            window.show();
            whenBoxShows([](MessageBoxWnd& box) { apptest::click(box, "btn_yes"); });
            apptest::click(window, "closebtn");
            std::fputs("still running\n", stderr);
            std::exit(3);
        },
        testing::ExitedWithCode(0),
        "event DownloaderInfo/CloseDownloadWindow\nevent CrashRate/Close now\n$");
}

}  // namespace
