// The Install button and the checks before a run, the Start button after
// one, and the link that offers the package for a download by hand.
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_label.h"
#include "support/log_lines.h"

namespace {

namespace fs = std::filesystem;
using apptest::click;
using apptest::Event;
using apptest::whenBoxShows;
using testing::ElementsAre;

// The name this test program runs under: a "running product".
std::string ownExecutableName() {
    return fs::read_symlink("/proc/self/exe").filename().string();
}

class InstallActions : public apptest::ShownWindow {
  protected:
    void setInstallPath(const fs::path& path) {
        window->setControlText("install_file_path_edit", QString::fromStdString(path.string()));
    }
    // Clicks Install and answers the box the checks show; the box's kind
    // is told by its text.
    std::string installRefusedWith() {
        std::string described;
        whenBoxShows([&](MessageBoxWnd& box) {
            described = box.controlText("msg_describe").toStdString();
            click(box, "btn_yes");
        });
        click(*window, "install_btn");
        apptest::processUntil([&] { return !described.empty(); });
        return described;
    }
    std::string message(const char* key) const {
        return install::languageText(window->package(), "message_page", key, 0);
    }
    // Every run of these tests fails its download at once.
    void failDownloads() {
        harness.adjustRun = [](install::RunServices& run) {
            run.download = [](const std::string&, const std::string&, IProgressReceiver&) {
                return DownloadResult::Failed;
            };
        };
        window = harness.start();
        window->show();
        apptest::processPending();
        harness.takeEvents();
    }
};

TEST_F(InstallActions, InstallReportsTheChoicesThenARunningProductRefusesTheRun) {
    window->m_pConfig->Process_name = ownExecutableName();
    setInstallPath(harness.dir / "apps");
    EXPECT_EQ(installRefusedWith(), message("AppExistDesText"));
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo00", "ClickInstall001", ""},
                                                        {"Download", "2.DownStart", ""},
                                                        {"Other", "ImprovementPlan", "Enable"},
                                                        {"Other", "SetLanguage", "English"},
                                                        {"Other", "SetPath", ""}}));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

TEST_F(InstallActions, AFolderThatCannotBeMadeIsRefused) {
    harness.dir.write("a-file", "not a folder");
    setInstallPath(harness.dir / "a-file" / "apps");
    EXPECT_EQ(installRefusedWith(), message("PathErrorDesText"));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->WaitForRun(), std::nullopt);
}

TEST_F(InstallActions, TooLittleSpaceIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = harness.dir / "small";
    fs::create_directories(small);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=100m"), 0);
    setInstallPath(small);
    EXPECT_EQ(installRefusedWith(), message("NoEnoughSpaceDesText"));
    EXPECT_FALSE(fs::exists(small / "Quornhaven Oskra"));
    umount2(small.c_str(), MNT_DETACH);
}

TEST_F(InstallActions, PendingRenamesMoveTheRunToANumberedFolder) {
    failDownloads();
    const fs::path apps = harness.dir / "apps";
    setInstallPath(apps);
    auto key = platform::Registry(harness.dir / "machine.db")
                   .createKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    ASSERT_TRUE(key->writeMultiString("PendingFileRenameOperations",
                                      {(apps / "Quornhaven Oskra" / "old.so").string()}));
    whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
    click(*window, "install_btn");
    EXPECT_EQ(window->m_strInstallDir, (apps / "Quornhaven Oskra 1").string());
    EXPECT_EQ(window->controlText("install_file_path_edit").toStdString(), window->m_strInstallDir);
    EXPECT_EQ(window->selectedTab("main_tablayout"), 1);
    EXPECT_EQ(window->selectedTab("page_layout"), 1);
    EXPECT_TRUE(apptest::processUntil([this] { return window->m_nCloseMode == 1; }));
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
    const auto events = harness.takeEvents();
    EXPECT_EQ(
        std::count(events.begin(), events.end(), Event{"Other", "ProcessNeedRestartSign", ""}), 1);
}

TEST_F(InstallActions, StartLaunchesTheProductInItsFolderAndEndsTheProgram) {
    const fs::path folder = harness.dir / "apps" / "Quornhaven Oskra" / "bin";
    fs::create_directories(folder);
    fs::copy_file(QH_RECORDING_PROGRAM, folder / "oskra");
    window->m_pConfig->Process_name = "oskra";
    setInstallPath(harness.dir / "apps");
    window->m_nGifDuration = 0;
    click(*window, "start_app");
    EXPECT_EQ(harness.takeEvents(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", true},
                                                        {"Download", "7.ProgramLaunch", "", true},
                                                        {"Download", "9.StartWindow", "0", true},
                                                        {"CrashRate", "Close", "", true}}));
    EXPECT_EQ(harness.quits, 1);
    std::string record;
    apptest::processUntil([&] {
        std::ifstream in(folder / "oskra.record");
        std::getline(in, record);
        return !record.empty();
    });
    EXPECT_EQ(record, "cwd " + folder.string());
    EXPECT_TRUE(harness.plainMessages.empty());
}

TEST_F(InstallActions, AProductThatCannotStartLeavesTheShortcutHint) {
    window->m_pConfig->Process_name = "missing";
    setInstallPath(harness.dir / "apps");
    // A product that asks for a newer .NET shows its own window: no waiting.
    harness.dir.write("apps/Quornhaven Oskra/NetFrameCheck.db",
                      "[Settings]\nNetFrameworkVersion=4.8\n");
    window->m_nGifDuration = 3;
    click(*window, "start_app");
    EXPECT_EQ(window->m_nGifDuration, 0);
    const auto events = harness.takeEvents();
    EXPECT_THAT(events, testing::Contains(Event{"Other", "StartWindowError", "2"}));
    EXPECT_THAT(events, testing::Contains(Event{"Download", "9.StartWindow", "0", true}));
    ASSERT_EQ(harness.plainMessages.size(), 1u);
    EXPECT_EQ(harness.plainMessages[0].toStdString(), message("ClickShortcutToLaunchText"));
    EXPECT_EQ(harness.quits, 1);
}

TEST_F(InstallActions, StartAfterAPlainDownloadShowsTheFile) {
    window->m_pConfig->Extra_download_url = "https://www.quornhaven.com/oskra.apk";
    window->m_strDownloadDir = (harness.dir / "home" / "Desktop" / "Brevantio_oskra").string();
    click(*window, "start_app");
    // Without a download folder the run kept the file in its work folder.
    window->m_strDownloadDir.clear();
    click(*window, "start_app");
    const fs::path work = fs::canonical(harness.dir / "tmp") / "Brevantio_oskra";
    EXPECT_EQ(harness.shownFiles,
              (std::vector<fs::path>{
                  harness.dir / "home/Desktop/Brevantio_oskra/Brevantio_oskra1.0.0.0.apk",
                  work / "Brevantio_oskra1.0.0.0.apk"}));
    EXPECT_TRUE(harness.takeEvents().empty());
    EXPECT_EQ(harness.quits, 0);
}

TEST_F(InstallActions, TheAdviceLinkOpensTheRunsAddressOrAFittingCandidate) {
    auto* advice = window->find<skin::SkinLabel>("text_fail_advice");
    ASSERT_TRUE(advice);
    testsupport::LogLines log;
    window->SetAdviceUrl("https://www.quornhaven.com/full/Brevantio_oskra.exe");
    emit advice->linkActivated("link:0");
    window->SetAdviceUrl("");
    window->m_pConfig->downloadUrls = {"https://cdn.q.com/a.exe", "https://www.q.com/b.exe"};
    window->m_pConfig->Downloader_type = 3;
    emit advice->linkActivated("link:0");
    window->m_pConfig->Downloader_type = 2;
    emit advice->linkActivated("link:0");
    window->m_pConfig->Downloader_type = 5;  // no candidate fits
    emit advice->linkActivated("link:0");
    EXPECT_THAT(harness.openedAddresses,
                ElementsAre("https://www.quornhaven.com/full/Brevantio_oskra.exe",
                            "https://www.q.com/b.exe", "https://cdn.q.com/a.exe"));
    EXPECT_TRUE(log.has(" Open Advice Url: https://www.q.com/b.exe"));
    EXPECT_EQ(harness.takeEvents(),
              std::vector<Event>(4, Event{"Download", "8-2.ClickInstallLink", "First"}));
}

TEST_F(InstallActions, TheProductsServiceIsStoppedBeforeTheRunStarts) {
    std::vector<std::string> stopped;
    harness.adjustRun = [](install::RunServices& run) {
        run.download = [](const std::string&, const std::string&, IProgressReceiver&) {
            return DownloadResult::Failed;
        };
    };
    const std::pair<std::int32_t, const char*> products[] = {
        {6, "QuornhavenWinAdService"}, {105, "QuornhavenDataRecoveryService"}, {0, nullptr}};
    for (const auto& [softwareId, service] : products) {
        SCOPED_TRACE(softwareId);
        app::WindowServices services = harness.services();
        services.stopService = [&stopped](const std::string& name) {
            stopped.push_back(name);
            return platform::ServiceStopResult::Done;
        };
        InstallUIMainWnd shown(std::move(services));
        ASSERT_TRUE(shown.Create());
        shown.m_pConfig->Software_id = softwareId;
        shown.setControlText("install_file_path_edit",
                             QString::fromStdString((harness.dir / "apps").string()));
        stopped.clear();
        whenBoxShows([](MessageBoxWnd& box) { click(box, "btn_yes"); });
        EXPECT_EQ(shown.StartInstall(), 0);
        EXPECT_EQ(stopped,
                  service ? std::vector<std::string>{service} : std::vector<std::string>{});
        shown.WaitForRun();
    }
}

}  // namespace
