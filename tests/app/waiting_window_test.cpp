// The waiting window after "Start": it loops its frames while the product
// starts, then reports the close and ends the program.
#include <QApplication>
#include <fstream>

#include "app/alient_wnd.h"
#include "app_test_support.h"

namespace {

namespace fs = std::filesystem;
using apptest::Event;

// The product: the recording program below the installation folder.
fs::path installProduct(const apptest::Harness& harness) {
    const fs::path folder = harness.dir / "apps" / "Quornhaven Oskra";
    fs::create_directories(folder);
    fs::copy_file(QH_RECORDING_PROGRAM, folder / "oskra");
    return folder;
}

class WaitingWindow : public apptest::ShownWindow {
  protected:
    // A window whose product is `processName` and whose skin waits `seconds`.
    void restartWith(const std::string& processName, const std::string& seconds) {
        harness.configAnswer =
            testsupport::productAnswer("<Process_name>" + processName + "</Process_name>");
        harness.editLabel("Gif_duration", "3", seconds);
        restart();
        window->setControlText("install_file_path_edit",
                               QString::fromStdString((harness.dir / "apps").string()));
    }
    CAlientWnd* shownWaitingWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* waiting = dynamic_cast<CAlientWnd*>(widget); waiting && waiting->isVisible())
                return waiting;
        }
        return nullptr;
    }
};

TEST_F(WaitingWindow, StartsTheProductLoopsItsFramesAndEndsTheProgram) {
    const fs::path folder = installProduct(harness);
    restartWith("oskra", "1");
    int framesWhileShown = 0;
    bool mainHidden = false;
    QString title;
    bool fixedSize = false;
    QTimer::singleShot(700, [&] {
        if (CAlientWnd* waiting = shownWaitingWindow()) {
            framesWhileShown = waiting->framesShown();
            title = waiting->windowTitle();
            fixedSize = waiting->minimumSize() == waiting->maximumSize();
        }
        mainHidden = !window->isVisible();
    });
    apptest::click(*window, "start_app");  // returns once the waiting window has closed
    EXPECT_TRUE(mainHidden);
    EXPECT_EQ(title, "Quornhaven Oskra");
    EXPECT_TRUE(fixedSize);
    // About 14 frames of 50 ms in 0.7 s; the loop ran, whatever the exact count.
    EXPECT_GT(framesWhileShown, 3);
    EXPECT_EQ(harness.exits, 1);
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo00", "Start001", ""},
                                                        {"Download", "7.ProgramLaunch", ""},
                                                        {"Download", "9.StartWindow", "1"},
                                                        {"CrashRate", "Close", "", true}}));
    std::ifstream record(folder / "oskra.record");
    std::string cwd;
    std::getline(record, cwd);
    EXPECT_EQ(cwd, "cwd " + folder.string());
    EXPECT_TRUE(harness.plainMessages.empty());
}

TEST_F(WaitingWindow, AProductThatCannotStartShowsTheHintAndEndsWithoutWaiting) {
    restartWith("missing", "1000");  // a wait would outlast the test's time limit
    apptest::click(*window, "start_app");
    EXPECT_EQ(harness.plainMessages.size(), 1u);
    EXPECT_EQ(harness.exits, 1);
    const auto events = harness.takeEvents();
    EXPECT_EQ(events.back(), (Event{"CrashRate", "Close", "", true}));
}

TEST_F(WaitingWindow, AltF4EndsTheProgramAtOnceWithTheCloseReported) {
    installProduct(harness);
    restartWith("oskra", "1000");  // only the close can end it within the test's limit
    bool closed = false;
    QTimer::singleShot(200, [&] {
        if (CAlientWnd* waiting = shownWaitingWindow()) {
            waiting->close();
            closed = true;
        }
    });
    apptest::click(*window, "start_app");
    EXPECT_TRUE(closed);
    EXPECT_EQ(harness.exits, 1);
    EXPECT_EQ(harness.takeEvents().back(), (Event{"CrashRate", "Close", "", true}));
}

TEST(WaitingWindowDeathTest, TheProgramEndsWithCodeZeroAfterTheDuration) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            apptest::Harness harness;
            installProduct(harness);
            harness.configAnswer = testsupport::productAnswer("<Process_name>oskra</Process_name>");
            harness.editLabel("Gif_duration", "3", "1");
            app::WindowServices services = harness.services();
            services.exitProcess = [] { app::flushLogAndExit(); };
            InstallUIMainWnd window(std::move(services));
            window.Create();
            window.show();
            window.setControlText("install_file_path_edit",
                                  QString::fromStdString((harness.dir / "apps").string()));
            apptest::click(window, "start_app");
            std::exit(3);  // not reached: the waiting window ends the program
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
