// The Install button and the checks before a run as the user meets them,
// the Start button after one, and the link that offers the package for a
// download by hand.
#include <gmock/gmock.h>
#include <unistd.h>

#include <fstream>

#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_label.h"
#include "support/log_lines.h"
#include "support/own_program.h"
#include "support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using apptest::click;
using apptest::Event;
using apptest::whenBoxShows;
using testing::ElementsAre;

// Drives the window through its own controls and compares what the user and the event collector
// get: message boxes, the selected tab, events, launched programs and shown files. A test that
// needs another configuration answer, label or run service sets it on the harness first and then
// calls restart(), so that the window starts with it. installRefusedWith() presses Install and
// answers the box, and message() supplies the text to compare with. A refusal leaves
// "main_tablayout" on 0 and WaitForRun() without a value, which tells it from a run that started
// and failed.
class InstallActions : public apptest::ShownWindow {
  protected:
    // Takes the parent folder only: for dir/apps the checks go on to work with dir/apps/Quornhaven
    // Oskra.
    void setInstallPath(const fs::path& path) {
        window->setControlText("install_file_path_edit", QString::fromStdString(path.string()));
    }
    // Clicks Install and answers the box the checks show; the box's kind
    // is told by its text, its cause line goes to cause.
    std::string installRefusedWith(std::string* cause = nullptr) {
        // Doubles as the sign that the box was seen. If no box comes, the wait runs out and the
        // empty string returned fails the caller's comparison.
        std::string described;
        // The handler has to be in place before the click, because the box may open while the
        // click is still being handled.
        whenBoxShows([&](MessageBoxWnd& box) {
            described = box.controlText("msg_describe").toStdString();
            if (cause) *cause = box.controlText("msg_cause").toStdString();
            click(box, "btn_yes");
        });
        click(*window, "install_btn");
        apptest::processUntil([&] { return !described.empty(); });
        return described;
    }
    std::string message(const char* key) const {
        // The last argument picks the language; 0 matches the English that the window reports in
        // these tests.
        return install::languageText(window->package(), "message_page", key, 0);
    }
};

TEST_F(InstallActions, InstallReportsTheChoicesThenARunningProductRefusesTheRun) {
    // The test program names itself as the product's process, so a running product is found
    // without launching anything.
    harness.configAnswer = testsupport::productAnswer(
        "<Process_name>" + testsupport::ownProgramName() + "</Process_name>");
    restart();
    setInstallPath(harness.dir / "apps");
    EXPECT_EQ(installRefusedWith(), message("AppExistDesText"));
    // The whole list is compared, so the order counts and an extra event fails the test. The
    // choices are reported even though the run is then refused, and the folder itself is not in
    // SetPath's label.
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo00", "ClickInstall001", ""},
                                                        {"Download", "2.DownStart", ""},
                                                        {"Other", "ImprovementPlan", "Enable"},
                                                        {"Other", "SetLanguage", "English"},
                                                        {"Other", "SetPath", ""}}));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

TEST_F(InstallActions, AFolderThatCannotBeMadeIsRefused) {
    // A plain file as the parent makes creating the folder fail for root too, which a permission
    // bit would not do.
    harness.dir.write("a-file", "not a folder");
    setInstallPath(harness.dir / "a-file" / "apps");
    std::string cause;
    EXPECT_EQ(installRefusedWith(&cause), message("PathErrorDesText"));
    // Only the ends of the sentence are compared, which leaves room for the product's subfolder
    // after "apps".
    EXPECT_THAT(cause, testing::StartsWith("Setup cannot use the folder " +
                                           (harness.dir / "a-file" / "apps").string()));
    EXPECT_THAT(cause, testing::EndsWith(": something that is not a folder is in its place."));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

// /proc shows no room, yet what stops a folder there is the folder itself.
TEST_F(InstallActions, AFolderWhereNoFileCanBeStoredIsNamedWithItsReason) {
    setInstallPath("/proc/quornhaven");
    std::string cause;
    EXPECT_EQ(installRefusedWith(&cause), message("PathErrorDesText"));
    // The slash after the typed path shows that the folder named is the one below it.
    EXPECT_THAT(cause, testing::StartsWith("Setup cannot use the folder /proc/quornhaven/"));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

// Too little room on the installation folder's disk is named with the folder.
TEST_F(InstallActions, AFolderWithoutRoomIsNamedOnTheSpaceBox) {
    // The folder can be made on this disk, so the path check passes and the 100 MB size is what
    // gets it refused.
    const testsupport::SmallDisk disk(harness.dir / "small", "100m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    setInstallPath(harness.dir / "small");
    std::string cause;
    EXPECT_EQ(installRefusedWith(&cause), message("NoEnoughSpaceDesText"));
    EXPECT_EQ(cause, "There is not enough free space on the disk that holds " +
                         (harness.dir / "small" / "Quornhaven Oskra").string() + ".");
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

// The run goes to the folder the checks settled on, which the edit shows.
TEST_F(InstallActions, PendingRenamesMoveTheRunToANumberedFolder) {
    // The stub fails the download at once, so the run reaches its end without a network. It has to
    // be set before restart().
    harness.adjustRun = [](install::RunServices& run) {
        run.download = [](const std::string&, const std::string&, const AnnouncedPackage&,
                          IProgressReceiver&,
                          platform::PackageDigests&) { return DownloadResult::Failed; };
    };
    restart();
    const fs::path apps = harness.dir / "apps";
    setInstallPath(apps);
    auto key = platform::Registry(harness.dir / "machine.db")
                   .createKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    // The pending rename names a file inside the product's folder, dir/apps/Quornhaven
    // Oskra/old.so. The checks therefore leave that folder alone and settle on "Quornhaven Oskra
    // 1".
    ASSERT_TRUE(key->writeMultiString("PendingFileRenameOperations",
                                      {(apps / "Quornhaven Oskra" / "old.so").string()}));
    // Answers the box of the failed download; Install itself is not refused here.
    whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
    click(*window, "install_btn");
    EXPECT_EQ(window->controlText("install_file_path_edit").toStdString(),
              (apps / "Quornhaven Oskra 1").string());
    // Checked before events are processed, since the end of the run brings tab 0 back.
    EXPECT_EQ(window->selectedTab("main_tablayout"), 1);
    EXPECT_EQ(window->selectedTab("page_layout"), 1);
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
    EXPECT_TRUE(
        apptest::processUntil([this] { return window->selectedTab("main_tablayout") == 0; }));
    const auto events = harness.takeEvents();
    EXPECT_EQ(
        std::count(events.begin(), events.end(), Event{"Other", "ProcessNeedRestartSign", ""}), 1);
}

TEST_F(InstallActions, StartLaunchesTheProductInItsFolderAndEndsTheProgram) {
    const fs::path folder = harness.dir / "apps" / "Quornhaven Oskra" / "bin";
    fs::create_directories(folder);
    fs::copy_file(QH_RECORDING_PROGRAM, folder / "oskra");
    harness.configAnswer = testsupport::productAnswer("<Process_name>oskra</Process_name>");
    harness.editLabel("Gif_duration", "3", "0");
    restart();
    setInstallPath(harness.dir / "apps");
    click(*window, "start_app");
    // True in the last field marks an event that is sent at once; here that holds for each one, as
    // the program quits right after them.
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", true},
                                                        {"Download", "7.ProgramLaunch", "", true},
                                                        {"Download", "9.StartWindow", "0", true},
                                                        {"CrashRate", "Close", "", true}}));
    EXPECT_EQ(harness.quits, 1);
    std::string record;
    // Another process writes the record, so the file may not exist yet; it is opened afresh on
    // each pass until a first line can be read.
    apptest::processUntil([&] {
        std::ifstream in(folder / "oskra.record");
        std::getline(in, record);
        return !record.empty();
    });
    EXPECT_EQ(record, "cwd " + folder.string());
    EXPECT_TRUE(harness.plainMessages.empty());
}

TEST_F(InstallActions, AProductThatCannotStartLeavesTheShortcutHint) {
    // No program called "missing" is put in the folder, so the launch has to fail.
    harness.configAnswer = testsupport::productAnswer("<Process_name>missing</Process_name>");
    restart();
    setInstallPath(harness.dir / "apps");
    // A product that asks for a newer .NET shows its own window: no waiting.
    harness.dir.write("apps/Quornhaven Oskra/NetFrameCheck.db",
                      "[Settings]\nNetFrameworkVersion=4.8\n");
    click(*window, "start_app");
    const auto events = harness.takeEvents();
    // The error is reported beside "9.StartWindow", not in its place, and the program still quits
    // once after the hint.
    EXPECT_THAT(events, testing::Contains(Event{"Other", "StartWindowError", "2"}));
    EXPECT_THAT(events, testing::Contains(Event{"Download", "9.StartWindow", "0", true}));
    ASSERT_EQ(harness.plainMessages.size(), 1u);
    EXPECT_EQ(harness.plainMessages[0].toStdString(), message("ClickShortcutToLaunchText"));
    EXPECT_EQ(harness.quits, 1);
}

// A run that fetched a file, not an installer, shows it where the run put
// it: the download folder on the desktop, or the work folder without one.
TEST_F(InstallActions, StartAfterAPlainDownloadShowsTheFile) {
    harness.configAnswer =
        "<a><Download_url>http://download.quornhaven.com/Brevantio_oskra.exe</Download_url>"
        "<Software_name>Quornhaven Oskra</Software_name><Software_version>1.0.0.0"
        "</Software_version><Extra_download_url>https://www.quornhaven.com/oskra.apk"
        "</Extra_download_url></a>";
    restart();
    click(*window, "start_app");
    // A desktop folder that others can write is no download folder.
    const fs::path desktopFolder = harness.dir / "home" / "Desktop" / "Brevantio_oskra";
    // The first start has already made this folder; fs::permissions would throw if it were not
    // there. The second restart() makes the window choose its folder again.
    fs::permissions(desktopFolder, fs::perms::all);
    restart();
    click(*window, "start_app");
    // The temporary directory may be reached through a symbolic link, so the comparison uses its
    // resolved path.
    const fs::path work = fs::canonical(harness.dir / "tmp") / "Brevantio_oskra";
    EXPECT_EQ(harness.shownFiles,
              (std::vector<fs::path>{desktopFolder / "Brevantio_oskra1.0.0.0.apk",
                                     work / "Brevantio_oskra1.0.0.0.apk"}));
    // Showing a file is not a product launch: no event is sent and the program stays open.
    EXPECT_TRUE(harness.takeEvents().empty());
    EXPECT_EQ(harness.quits, 0);
}

// Before a run: the first candidate that is no CDN address.
TEST_F(InstallActions, TheAdviceLinkOpensTheSessionsAddress) {
    auto* advice = window->find<skin::SkinLabel>("text_fail_advice");
    ASSERT_TRUE(advice);
    // Emits the label's signal directly, so the test does not depend on where the link is drawn.
    emit advice->linkActivated("link:0");
    EXPECT_THAT(harness.openedAddresses,
                ElementsAre("http://download.quornhaven.com/Brevantio_oskra.exe"));
    EXPECT_EQ(harness.takeEvents(),
              std::vector<Event>(1, Event{"Download", "8-2.ClickInstallLink", "First"}));
}

}  // namespace
