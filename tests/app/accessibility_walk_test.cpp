// Every view of the installer as a keyboard and screen-reader user meets it:
// each control one can act on has its role, a name in the window's language
// and its states, and Tab reaches it; nothing Tab reaches is hidden or cut
// off. The views are those skinshot draws.
#include <gtest/gtest.h>

#include <QAccessible>
#include <functional>
#include <future>
#include <set>

#include "app/proxy_sign_in_prompt.h"
#include "app/proxy_sign_in_wnd.h"
#include "app_test_support.h"
#include "skin/toolkit/reading_order.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_label.h"
#include "skin/toolkit/skin_widgets.h"
#include "support/key_presses.h"

namespace {

using apptest::click;

// The controls of a window a user can act on, as the window shows them.
std::vector<QWidget*> actionableControls(const QWidget& window) {
    std::vector<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A label counts only when it holds a link; plain text is nothing to act on and need not
        // be a Tab stop.
        const auto* label = dynamic_cast<skin::SkinLabel*>(widget);
        const bool actionable =
            dynamic_cast<skin::SkinButton*>(widget) || dynamic_cast<skin::SkinCombo*>(widget) ||
            dynamic_cast<skin::SkinEdit*>(widget) || (label && label->hasLink());
        // Controls of closed panels and disabled ones are left out, so the list fits the view on
        // show. A control that is cut off drops out here too; if Tab still reaches it, the last
        // loop of expectReachableAndNamed reports it.
        if (actionable && widget->isEnabled() && skin::isShownWhole(*widget, window))
            found.push_back(widget);
    }
    return found;
}

// What one round of Tab presses visits.
std::set<QWidget*> tabRound(QWidget& window, std::size_t stops) {
    std::set<QWidget*> visited;
    // One press more than there are controls: four controls get five presses, which leaves one
    // spare for a stop that is not in the list. The set takes repeated visits without harm.
    for (std::size_t i = 0; i <= stops; ++i) {
        testsupport::pressKey(window, Qt::Key_Tab);
        if (window.focusWidget()) visited.insert(window.focusWidget());
    }
    return visited;
}

// Checks both directions: each control in the list must be visited by Tab, and each widget Tab
// visits must be shown whole. An ASSERT here leaves only this helper, so the calling test goes on
// to its own clean-up.
void expectReachableAndNamed(QWidget& window, const std::string& view) {
    SCOPED_TRACE(view);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    EXPECT_FALSE(frame->text(QAccessible::Name).isEmpty()) << "the window has a name";
    const std::vector<QWidget*> controls = actionableControls(window);
    // With an empty list the loops below would pass without having checked anything.
    ASSERT_FALSE(controls.empty());
    // The role must be one of these; the test does not check which of them belongs to which kind
    // of control.
    const std::set<QAccessible::Role> roles{QAccessible::Button,       QAccessible::CheckBox,
                                            QAccessible::RadioButton,  QAccessible::ComboBox,
                                            QAccessible::EditableText, QAccessible::Link};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // Stops here on null, since the lines below use the pointer.
        ASSERT_TRUE(accessible);
        EXPECT_TRUE(roles.count(accessible->role())) << accessible->role();
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty());
        // A combo's name is its choice; a label says what it chooses.
        if (accessible->role() == QAccessible::ComboBox) {
            EXPECT_FALSE(accessible->relations(QAccessible::Label).isEmpty()) << "no label";
        }
        const QAccessible::State state = accessible->state();
        EXPECT_TRUE(state.focusable);
        EXPECT_FALSE(state.invisible);
        EXPECT_FALSE(state.offscreen);
    }
    // Pressing Tab moves the focus, so this comes after the states have been read.
    const std::set<QWidget*> visited = tabRound(window, controls.size());
    for (QWidget* control : controls) {
        EXPECT_TRUE(visited.count(control))
            << control->objectName().toStdString() << " is not reached by Tab";
    }
    // Goes over the visited widgets rather than the list, because a hidden or cut-off stop is
    // missing from the list.
    for (QWidget* stop : visited) {
        EXPECT_TRUE(skin::isShownWhole(*stop, window))
            << stop->objectName().toStdString() << " is reached but not shown";
    }
}

// Holds a run at its download for as long as a test needs the running page. A test that calls
// showRunningPage must call endRun once: without it the download keeps waiting, and a second call
// would throw, as a promise takes its value only once.
class AccessibilityWalk : public apptest::ShownWindow {
  protected:
    void startIn(int language) {
        window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(language);
        testsupport::activate(*window);
    }
    // The running page over a run whose download waits for the test.
    void showRunningPage() {
        // The harness applies adjustRun while it builds the services of a new window, so it is set
        // before restart(); the window already on show would not get it.
        harness.adjustRun = [this](install::RunServices& run) {
            run.download = [this](const std::string&, const std::string&, const AnnouncedPackage&,
                                  IProgressReceiver&, platform::PackageDigests&) {
                // Blocks the thread that downloads until endRun sets the promise. Once set, the
                // shared future stays ready, so any further download attempt passes straight
                // through.
                released.wait();
                return DownloadResult::Failed;
            };
        };
        restart();
        testsupport::activate(*window);
        // Installs below the harness's temporary folder, away from the user's own files.
        window->setControlText("install_file_path_edit",
                               QString::fromStdString((harness.dir / "apps").string()));
        click(*window, "install_btn");
    }
    void endRun() {
        // The watcher is armed before the download is released, because the failure box is modal
        // and its loop would hold up the code after it. The Failed result brings that box up, and
        // "btn_yes" closes it.
        apptest::whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
        release.set_value();
        window->WaitForRun();
        apptest::processPending();
    }

    std::promise<void> release;
    // Must stay below release: members are initialised in order, and this one takes its future
    // from it.
    std::shared_future<void> released = release.get_future().share();
};

TEST_F(AccessibilityWalk, TheSettingsPageInEveryPanelAndLanguage) {
    const struct {
        const char* view;
        int language;
        const char* press;  // opens a panel; nothing: the first view
    } views[] = {
        {"welcome, English", 0, nullptr},          {"options, English", 0, "install_setting"},
        {"welcome, German", 4, nullptr},           {"options, German", 4, "install_setting"},
        {"options, Arabic", 8, "install_setting"}, {"options, Japanese", 1, "install_setting"},
    };
    for (const auto& v : views) {
        // A new window for each row, so that the panel or language of the row before does not
        // carry over.
        restart();
        startIn(v.language);
        if (v.press) click(*window, v.press);
        expectReachableAndNamed(*window, v.view);
    }
}

TEST_F(AccessibilityWalk, TheLicencePanel) {
    testsupport::activate(*window);
    // Sends the signal a click on the link would send, so the test does not depend on where the
    // link text lies.
    emit window->find<skin::SkinLabel>("license_link")->linkActivated("link:0");
    expectReachableAndNamed(*window, "licence");
}

TEST_F(AccessibilityWalk, TheRunningPageAndTheFailureThatEndsIt) {
    showRunningPage();
    // The running page: the progress bar is named and carries its value.
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(window->control("install_progress")->widget());
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Installation progress");
    // The download is still held, so the test sets the progress itself and reads back the same 45.
    window->ShowProgress(45);
    apptest::processPending();
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 45);
    // The slideshow's dots say which picture they show; the surface its caption.
    const auto name = [this](const char* control) {
        return QAccessible::queryAccessibleInterface(window->control(control)->widget())
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(name("image_play_option2"), "Picture 2 of 3");
    EXPECT_TRUE(name("image_play").startsWith("Recover deleted files"))
        << name("image_play").toStdString();
    expectReachableAndNamed(*window, "running");

    // The released download fails, which turns the running page into the failure page with its
    // second chance.
    endRun();
    EXPECT_EQ(window->focusWidget(), window->control("start_app")->widget())
        << "Try again has the focus";
    expectReachableAndNamed(*window, "failure");
}

TEST_F(AccessibilityWalk, TheFinishedPage) {
    showRunningPage();
    // Shows the finished page by calling the window directly, while the download behind it still
    // waits. No product is installed for this.
    window->EndRun();
    window->ShowStartChoice(true, false);
    apptest::processPending();
    EXPECT_EQ(window->focusWidget(), window->control("start_app")->widget())
        << "Start Now has the focus";
    expectReachableAndNamed(*window, "finished");
    // The held download still has to be let go, and endRun expects and answers the failure box
    // that follows.
    endRun();
}

TEST_F(AccessibilityWalk, EveryMessageBox) {
    using install::MessageKind;
    for (const MessageKind kind :
         {MessageKind::CancelQuestion, MessageKind::ProductRunning, MessageKind::PathError,
          MessageKind::InstallTimedOut, MessageKind::VerificationFailed, MessageKind::AddressFailed,
          MessageKind::NoInternet, MessageKind::NetworkTimedOut, MessageKind::NoEnoughSpace,
          MessageKind::InstallFailed}) {
        // Armed before ShowMessageBox, whose modal loop runs the checks. The box is closed at the
        // end of them, which lets ShowMessageBox return and the next kind begin.
        apptest::whenBoxShows([kind](MessageBoxWnd& box) {
            expectReachableAndNamed(box, "box " + std::to_string(static_cast<int>(kind)));
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
            EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
            EXPECT_FALSE(alert->text(QAccessible::Description).isEmpty());
            box.close();
        });
        window->ShowMessageBox(kind);
    }
}

TEST_F(AccessibilityWalk, TheSignInBox) {
    app::ProxySignInPrompt prompt(
        harness.skin(), [] { return 0; }, [this] { return window.get(); });
    for (const auto request : {base::SignInRequest::First, base::SignInRequest::AfterRefusal}) {
        // The box type has to be named: whenBoxShows does not deduce it from the function and
        // would otherwise look for a MessageBoxWnd.
        apptest::whenBoxShows<ProxySignInWnd>([request](ProxySignInWnd& box) {
            expectReachableAndNamed(box, "sign-in " + std::to_string(static_cast<int>(request)));
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&box);
            EXPECT_EQ(dialog->role(), QAccessible::Dialog);
            EXPECT_FALSE(dialog->text(QAccessible::Description).isEmpty());
            box.close();
        });
        // The box is answered inside this call, so the function above has to be in place first.
        // Closing the box without signing in is enough to end it.
        prompt.ask("proxy.example.com:3128", request);
    }
}

}  // namespace
