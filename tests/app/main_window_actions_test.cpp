// The window's reactions: panels, the licence check box, minimising,
// closing, the folder picker, and what a run shows from its thread.
#include <QKeyEvent>
#include <QScreen>
#include <thread>

#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_label.h"
#include "skin/toolkit/skin_widgets.h"
#include "support/key_presses.h"

namespace {

using apptest::click;
using apptest::Event;
using apptest::Harness;

// Checks how the main window answers clicks, keys, close requests and calls from a worker thread.
// The window is 360 high when folded and 560 with a panel, where tab 0 of "set_layout" is the
// licence and tab 1 the settings. takeEvents() empties the list it returns, so each comparison
// covers only what happened since the last one. What a run shows reaches the controls through the
// event loop, so those tests process events until the expected state appears.
void clickLicenceLink(InstallUIMainWnd& window) {
    auto* link = window.find<skin::SkinLabel>("license_link");
    ASSERT_TRUE(link);
    emit link->linkActivated("link:0");
}

using MainWindowActions = apptest::ShownWindow;

TEST_F(MainWindowActions, SettingsButtonOpensClosesAndReopensThePanel) {
    // Height and panel after each press. Folding on the second press leaves tab 1 selected, so the
    // height alone tells that the panel is closed.
    const std::pair<int, int> expected[] = {{560, 1}, {360, 1}, {560, 1}};
    for (const auto& [height, panel] : expected) {
        click(*window, "install_setting");
        EXPECT_EQ(window->height(), height);
        EXPECT_EQ(window->width(), 650);
        EXPECT_EQ(window->selectedTab("set_layout"), panel);
    }
    // Three presses give two events: opening the panel is reported, folding it is not.
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo00", "DownloadSetting", ""},
                                  {"DownloaderInfo00", "DownloadSetting", ""}}));
}

TEST_F(MainWindowActions, LicenceLinkThenSettingsSwitchesPanelsWithoutResizing) {
    clickLicenceLink(*window);
    EXPECT_EQ(window->height(), 560);
    EXPECT_EQ(window->selectedTab("set_layout"), 0);
    EXPECT_TRUE(harness.takeEvents().empty());

    // With the licence open this press switches the panel instead of folding the window, and it is
    // reported like an opening.
    click(*window, "install_setting");
    EXPECT_EQ(window->height(), 560);
    EXPECT_EQ(window->selectedTab("set_layout"), 1);
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo00", "DownloadSetting", ""}}));

    // The link on the settings panel shows the licence again; on its own
    // panel it closes it.
    clickLicenceLink(*window);
    EXPECT_EQ(window->selectedTab("set_layout"), 0);
    EXPECT_EQ(window->height(), 560);
    clickLicenceLink(*window);
    EXPECT_EQ(window->height(), 360);
}

// The window has one size at a time, which it sends as its minimum and
// maximum, and growing it keeps it on its screen.
TEST_F(MainWindowActions, TheWindowHasOneSizeAtATimeAndStaysOnItsScreenAsItGrows) {
    const QRect screen = window->screen()->availableGeometry();
    // Folded, the window fits above the bottom edge: it starts 400 above it and is 360 high. At
    // 560 it would reach about 160 below, so it has to move up as it grows.
    window->move(screen.left() + 40, screen.bottom() - 400);
    EXPECT_EQ(window->minimumSize(), QSize(650, 360));
    EXPECT_EQ(window->maximumSize(), QSize(650, 360));

    click(*window, "install_setting");
    EXPECT_EQ(window->minimumSize(), QSize(650, 560));
    EXPECT_EQ(window->maximumSize(), QSize(650, 560));
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->frameGeometry().y();
    // Only the vertical position may change; the window still fits sideways.
    EXPECT_EQ(window->x(), screen.left() + 40);
}

// On Wayland the compositor places the window and cannot be asked to move
// it back onto the screen: it never grows, the settings show from the
// start, and a press that would fold a panel shows the settings instead.
TEST(MainWindowOnWayland, KeepsItsFullHeightWithAPanelAlwaysShown) {
    // Uses its own harness because the window system has to be set before start() creates the
    // window.
    Harness harness;
    harness.windowSystem = app::WindowSystem::Wayland;
    auto window = harness.start();
    window->show();
    apptest::processPending();
    // Drops the events of the start, so that the final comparison sees only the presses.
    harness.takeEvents();
    EXPECT_EQ(window->selectedTab("set_layout"), 1);

    // Presses 2 and 4 would fold a growing window. Press 2 keeps the settings, and press 4, a
    // second one on the licence link, goes from the licence back to the settings.
    const struct {
        bool settings;  // else the licence link
        int shown;
    } presses[] = {{true, 1}, {true, 1}, {false, 0}, {false, 1}, {true, 1}};
    for (const auto& press : presses) {
        if (press.settings) {
            click(*window, "install_setting");
        } else {
            clickLicenceLink(*window);
        }
        EXPECT_EQ(window->selectedTab("set_layout"), press.shown);
        EXPECT_EQ(window->minimumSize(), QSize(650, 560));
        EXPECT_EQ(window->maximumSize(), QSize(650, 560));
    }
    // The events of the same presses on a window that grows.
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo00", "DownloadSetting", ""},
                                  {"DownloaderInfo00", "DownloadSetting", ""}}));
}

TEST_F(MainWindowActions, LicenceCheckBoxDisablesAndEnablesInstall) {
    auto* install = window->find<skin::SkinButton>("install_btn");
    ASSERT_TRUE(install);
    EXPECT_TRUE(install->isEnabled());

    // The licence starts out agreed, so the first click withdraws the agreement and the second
    // gives it back.
    click(*window, "license_checkbox");
    EXPECT_FALSE(install->isEnabled());
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"DownloaderInfo00", "DisagreeTermsService", ""}}));

    click(*window, "license_checkbox");
    EXPECT_TRUE(install->isEnabled());
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo", "AgreeProxy", ""}}));
}

TEST_F(MainWindowActions, MinimiseButtonsAndTheEndOfRunMessageRestores) {
    click(*window, "minbtn");
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo", "ClickHide", ""}}));

    window->showNormal();
    // Opens the panel so that the window is 560 high when the run ends; the size check below then
    // proves that EndRun() folds it.
    click(*window, "install_setting");
    harness.takeEvents();
    click(*window, "install_minbtn");
    EXPECT_TRUE(window->isMinimized());
    // Unlike "minbtn", the run page's button minimises without an event.
    EXPECT_TRUE(harness.takeEvents().empty());

    // Moves the window to the corner first, as otherwise it might be centred already and the check
    // below would prove nothing.
    window->move(0, 0);
    // Called directly, without a run. The window is restored later from the event loop, hence the
    // wait.
    window->EndRun();
    ASSERT_TRUE(apptest::processUntil([&] { return !window->isMinimized(); }));
    EXPECT_EQ(window->size(), QSize(650, 360));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    // Centred, give or take QRect's rounding of odd sizes.
    const QPoint offset =
        window->geometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

TEST_F(MainWindowActions, EscapeDoesNotCloseTheWindow) {
    // Qt dialogs close on Escape by default; here the key must neither hide the window, nor quit,
    // nor send an event.
    testsupport::pressKey(*window, Qt::Key_Escape);
    apptest::processPending();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(harness.quits, 0);
    EXPECT_TRUE(harness.takeEvents().empty());
}

// Enter on the settings page presses Install, as a click would, but only
// while the licence is agreed; from the folder field too.
TEST_F(MainWindowActions, EnterPressesInstallWhileTheLicenceIsAgreed) {
    // Fails the download at once, so the run that Enter starts at the end needs no network.
    harness.adjustRun = [](install::RunServices& run) {
        run.download = [](const std::string&, const std::string&, const AnnouncedPackage&,
                          IProgressReceiver&,
                          platform::PackageDigests&) { return DownloadResult::Failed; };
    };
    restart();
    // Install has the focus from the start, so Enter works before the user touches anything.
    EXPECT_EQ(window->focusWidget(), window->control("install_btn")->widget());
    window->setControlText("install_file_path_edit",
                           QString::fromStdString((harness.dir / "apps").string()));
    click(*window, "install_setting");
    // The settings panel was opened just before, so that the folder field can take the focus.
    ASSERT_TRUE(window->focusControl("install_file_path_edit"));
    click(*window, "license_checkbox");  // disagree
    // Removes the events of the two clicks; whatever comes after this is due to Enter alone.
    harness.takeEvents();
    testsupport::pressKey(*window, Qt::Key_Return);
    EXPECT_TRUE(harness.takeEvents().empty());
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);

    click(*window, "license_checkbox");  // agree
    // Set before the key press, because the failed run shows a box that has to be answered.
    apptest::whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
    testsupport::pressKey(*window, Qt::Key_Return);
    EXPECT_EQ(window->selectedTab("main_tablayout"), 1);
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
}

TEST_F(MainWindowActions, SystemCloseReportsAtOnceAndQuitsWithoutAQuestion) {
    // Closes as the window system would, not through "closebtn", and no box handler is set because
    // no question may come.
    window->close();
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"CrashRate", "Close", "", true}}));
    EXPECT_EQ(harness.quits, 1);
}

TEST_F(MainWindowActions, CloseAfterARunQuitsAndLetsTheLockGo) {
    window->EndRun();
    // Lets the window take in the end of the run before the close button is pressed.
    apptest::processPending();
    click(*window, "closebtn");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(harness.lockReleases, 1);
    EXPECT_EQ(harness.quits, 1);
    // Closing after a run adds a second event to the one a system close sends, and the order is
    // fixed.
    EXPECT_EQ(harness.takeEvents(),
              (std::vector<Event>{{"CrashRate", "Close", "", true},
                                  {"DownloaderInfo", "CloseInstallCompleteWindow", ""}}));
}

TEST_F(MainWindowActions, FolderPickerAppliesThePickedPathRule) {
    // The rule adds "Quornhaven" unless the path already has such a folder: "/mnt/d/Tools" becomes
    // "/mnt/d/Tools/Quornhaven", while "/srv/Quornhaven/apps" stays as it is. Both no value and an
    // empty string leave the edit alone.
    const struct {
        std::optional<QString> picked;
        QString shown;  // empty: the edit keeps its folder
    } cases[] = {
        {std::nullopt, ""},
        {QString(), ""},
        {"/", "/Quornhaven"},
        {"/mnt/d/Tools", "/mnt/d/Tools/Quornhaven"},
        {"/srv/Quornhaven/apps", "/srv/Quornhaven/apps"},
    };
    const QString before = window->controlText("install_file_path_edit");
    for (const auto& c : cases) {
        harness.pickedFolder = c.picked;
        click(*window, "browser_btn");
        const bool picked = !c.shown.isEmpty();
        EXPECT_EQ(window->controlText("install_file_path_edit"), picked ? c.shown : before);
        // The click is reported whatever the picker returns; "DownloadPath" follows only when a
        // folder was taken.
        std::vector<Event> expected{{"DownloaderInfo", "ClickBrowse", ""}};
        if (picked) expected.push_back({"DownloaderInfo00", "DownloadPath", ""});
        EXPECT_EQ(harness.takeEvents(), expected);
        // Puts the first folder back, since the cases that pick nothing compare the edit with it.
        window->setControlText("install_file_path_edit", before);
    }
}

TEST_F(MainWindowActions, BrowseButtonReportsAndShowsTheFreeSpace) {
    harness.pickedFolder = QString::fromStdString(harness.dir.path().string());
    click(*window, "browser_btn");
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo", "ClickBrowse", ""},
                                                        {"DownloaderInfo00", "DownloadPath", ""}}));
    // "Free space: %.1fGB" formatted with the measured value.
    const QString shown = window->controlText("space_free");
    EXPECT_TRUE(shown.startsWith("Free space: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("GB")) << shown.toStdString();
    EXPECT_GT(shown.mid(12).chopped(2).toDouble(), 0.0) << shown.toStdString();
}

TEST_F(MainWindowActions, PanelButtonsComeBackOnlyOnceANewLanguageIsLaidOut) {
    window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(4);
    // Checked before events are processed: the buttons are hidden within the language change
    // itself and return from the event loop.
    EXPECT_FALSE(window->isControlVisible("license_link"));
    EXPECT_FALSE(window->isControlVisible("install_setting"));
    ASSERT_TRUE(apptest::processUntil([&] {
        return window->isControlVisible("license_link") &&
               window->isControlVisible("install_setting");
    }));
}

}  // namespace

namespace {

TEST_F(MainWindowActions, ProgressFromAWorkerArrivesInOrder) {
    // The bar cuts the fraction off while the label rounds it: 45.7 gives 45 on the bar and 46% in
    // the label. That case follows 50, so a lower value than before has to be shown as well.
    const struct {
        float percent;
        const char* label;
    } cases[] = {
        {10, "Installing... 10%"},
        {50, "Installing... 50%"},
        {45.7f, "Installing... 46%"},
        {90, "Installing... 90%"},
    };
    auto* bar = window->find<skin::SkinProgress>("install_progress");
    ASSERT_TRUE(bar);
    for (const auto& c : cases) {
        std::thread worker([&] {
            // Half the value goes first, for example 5 before 10, so an update delivered out of
            // order would leave the bar on the wrong number.
            window->ShowProgress(c.percent / 2);
            window->ShowProgress(c.percent);
        });
        // Joining before events are processed also proves that ShowProgress() does not wait for
        // the window's thread; if it did, the two would block each other.
        worker.join();
        const int value = static_cast<int>(c.percent);
        ASSERT_TRUE(apptest::processUntil([&] { return bar->value() == value; }));
        // Handles whatever is still queued, so that a late half value would show in the check
        // below.
        apptest::processPending();
        EXPECT_EQ(bar->value(), value) << "a later update must not be overtaken";
        EXPECT_EQ(window->controlText("install_label"), c.label);
    }
}

// While an installer started earlier is waited for, the label says so in
// place of the percent; the bar stays where it was.
TEST_F(MainWindowActions, AnInstallerStillRunningIsNamedInPlaceOfThePercent) {
    auto* bar = window->find<skin::SkinProgress>("install_progress");
    ASSERT_TRUE(bar);
    std::thread worker([&] {
        window->ShowProgress(90);
        window->ShowInstallerAlreadyRunning();
    });
    worker.join();
    const QString waiting = QString::fromStdString(install::languageText(
        window->package(), "installer_cause", "AlreadyRunningText", window->language()));
    // An empty text could match an empty label and end the wait below without proving anything.
    ASSERT_FALSE(waiting.isEmpty());
    ASSERT_TRUE(
        apptest::processUntil([&] { return window->controlText("install_label") == waiting; }));
    // The 90 was sent before the notice and updates arrive in order, so the bar already has it
    // once the label has changed.
    EXPECT_EQ(bar->value(), 90);
}

}  // namespace
