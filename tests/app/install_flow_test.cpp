// Runs through the window: Install pressed against the demo services, which
// serve a signed stand-in installer, up to the finished page; the failure
// forms and "Try again".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "app_test_support.h"
#include "base/settings.h"
#include "demo/demo_services.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_widgets.h"
#include "support/file_text.h"
#include "support/loopback_server.h"
#include "support/md5_hex.h"
#include "support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;

const std::string kPackage = "Brevantio_oskra.exe";
// A run on loopback takes a second or two; sanitizers slow it down.
constexpr int kRunLimitMs = 30000;

class InstallFlow : public testing::Test {
  protected:
    InstallFlow() {
        // The stand-in installer, signed by the test PKI's code signer.
        fs::create_directories(served.path());
        const std::string sign = "bash '" QH_SIGN_APPENDED "' '" QH_SIGNATURE_FIXTURES "' '" +
                                 std::string(QH_RECORDING_PROGRAM) + "' '" +
                                 (served / kPackage).string() + "'";
        EXPECT_EQ(std::system(sign.c_str()), 0);
        package = testsupport::fileText(served / kPackage);
        services.start();
        base::Settings settings = saved;
        settings.trustAnchors = QH_SIGNATURE_FIXTURES "/roots.pem";
        settings.signerPin.clear();
        settings.exceptionUrl = services.origin() + "/api/exception/send";
        base::overrideSettings(settings);
        answer(testsupport::md5Hex(package));
    }
    ~InstallFlow() override { base::overrideSettings(saved); }

    // The package's address is the demo services' unless the test names another.
    void answer(const std::string& md5, const std::string& address = {}) {
        const std::string packageAddress =
            address.empty() ? services.origin() + "/" + kPackage : address;
        harness.configAnswer =
            "<Downloader><Downloader_id>135</Downloader_id><Software_id>0</Software_id>"
            "<Site_id>124</Site_id><Software_name>Quornhaven Oskra</Software_name>"
            "<Software_version>1.0.0.0</Software_version><Process_name>oskra</Process_name>"
            "<Download_url>" +
            packageAddress +
            "</Download_url>"
            "<Extra_download_url>https://www.quornhaven.com/downloads/extra/" +
            kPackage + "</Extra_download_url><Md5>" + md5 + "</Md5><Filesize>" +
            std::to_string(package.size()) +
            "</Filesize><Downloader_type>3</Downloader_type>"
            "</Downloader>";
    }
    void startWindow() {
        window = harness.start();
        window->show();
        window->setControlText("install_file_path_edit",
                               QString::fromStdString((harness.dir / "apps").string()));
    }
    // Presses a button and lets the run go to its end, back on the settings page.
    void pressAndWait(const char* button) {
        apptest::click(*window, button);
        EXPECT_TRUE(apptest::processUntil(
            [this] {
                return !window->session().runActive() && window->selectedTab("main_tablayout") == 0;
            },
            kRunLimitMs));
        window->WaitForRun();
        apptest::processPending();
    }
    // The finished page's tick is drawn into the background of a run's end.
    bool showsFinishedTick() const {
        return window->control("backgroudlayout")->backgroundImage() ==
               "skin/backgroud_complete.png";
    }
    fs::path workPackage() const {
        return fs::canonical(harness.dir / "tmp") / "Brevantio_oskra" /
               "Brevantio_oskra1.0.0.0.exe";
    }
    std::vector<std::string> downloadEvents() {
        std::vector<std::string> texts;
        for (const auto& e : harness.takeEvents()) {
            if (e.category == "Download") texts.push_back(e.action + "|" + e.label);
        }
        return texts;
    }

    demo::Options servedFiles() const {
        demo::Options options;
        options.filesDir = served.path();
        return options;
    }

    const base::Settings saved = base::settings();
    testsupport::TempDir served;
    demo::DemoServices services{servedFiles()};
    apptest::Harness harness;
    std::unique_ptr<InstallUIMainWnd> window;
    std::string package;
};

TEST_F(InstallFlow, InstallRunsToTheFinishedPageWithStartShown) {
    startWindow();
    pressAndWait("install_btn");
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::Installed);
    EXPECT_EQ(window->selectedTab("page_layout"), 1);
    EXPECT_TRUE(window->isControlVisible("start_app"));
    EXPECT_FALSE(window->isControlVisible("text_startshortcut"));
    EXPECT_FALSE(window->isControlVisible("text_fail_retry"));
    EXPECT_EQ(window->find<skin::SkinProgress>("install_progress")->value(), 100);
    EXPECT_EQ(window->size(), QSize(kWindowWidth, kCompactHeight));
    // The verified package ran with the switches, into the folder the checks chose.
    const std::string installDir = (harness.dir / "apps" / "Quornhaven Oskra").string();
    EXPECT_EQ(window->controlText("install_file_path_edit").toStdString(), installDir);
    const std::string record = testsupport::fileText(workPackage().string() + ".record");
    EXPECT_NE(record.find("arg /DIR=" + installDir + "/\n"), std::string::npos) << record;
    EXPECT_NE(record.find("arg /VERYSILENT\n"), std::string::npos);
    // Installed: the package and its resume file are not kept.
    EXPECT_FALSE(fs::exists(workPackage()));
    EXPECT_FALSE(fs::exists(workPackage().string() + ".xml"));
    // The run's steps in order, as the collector gets them (engine details aside).
    std::vector<std::string> run;
    bool started = false;
    for (const auto& e : harness.takeEvents()) {
        started = started || e.action == "BeginDownload001";
        const bool engine =
            e.category == "GetSize" || e.category == "DownloadSpeed" ||
            (e.category == "DownloaderInfo00" && e.action.starts_with("DownloadRate"));
        if (started && !engine && e.action != "TotalRequestTimes") {
            run.push_back(e.category + "|" + e.action + "|" + e.label);
        }
    }
    ASSERT_EQ(run.size(), 10u) << testing::PrintToString(run);
    EXPECT_THAT(std::vector(run.begin(), run.begin() + 2),
                ElementsAre("DownloaderInfo|BeginDownload001|", "Download|3.Downloading...|First"));
    EXPECT_THAT(run[2], testing::StartsWith("DownloadTime|Server|"));
    EXPECT_THAT(
        std::vector(run.begin() + 3, run.begin() + 9),
        ElementsAre("DownloaderInfo00|DownloadSuccess001|", "DownloaderInfo|BeginInstall001|",
                    "Download|4.DownFinsh|First", "Download|5.ProgramInstall|First",
                    "DownloaderInfo00|InstallFinish001|", "Download|6.ProgramFinsh|First"));
    EXPECT_THAT(run[9], testing::StartsWith("DownloaderInfo00|InstalllProgramTime|"));
    // Nothing was reported to the exception service.
    for (const auto& request : services.requests()) {
        EXPECT_NE(request.target, "/api/exception/send");
    }
}

TEST_F(InstallFlow, ATamperedPackageIsReportedNeverRunAndRemovedByItsBox) {
    package[100] ^= 1;
    std::ofstream(served / kPackage, std::ios::binary) << package;
    startWindow();
    bool boxSeen = false;
    apptest::whenBoxShows([&](MessageBoxWnd& box) {
        boxSeen = true;
        apptest::click(box, "btn_yes");
    });
    pressAndWait("install_btn");
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::SignatureFailed);
    EXPECT_FALSE(fs::exists(workPackage().string() + ".record"));
    bool reported = false;
    for (const auto& request : services.requests()) {
        if (request.target != "/api/exception/send") continue;
        reported = true;
        EXPECT_EQ(request.body, "pid=135&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1");
    }
    EXPECT_TRUE(reported);
    // The box's "btn_yes" gave up the package and its resume file.
    EXPECT_TRUE(apptest::processUntil([this] {
        return !fs::exists(workPackage()) && !fs::exists(workPackage().string() + ".xml");
    }));
    EXPECT_TRUE(window->isControlVisible("text_fail_retry"));
    EXPECT_TRUE(window->isControlVisible("img_warning"));
}

// The signature is the gate: a package of the announced size whose MD5
// differs from the announced one is reported, and installed once its
// signature verifies.
TEST_F(InstallFlow, AnotherMd5WithAVerifiedSignatureIsReportedAndInstalled) {
    answer(std::string(32, '0'));
    startWindow();
    pressAndWait("install_btn");
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::Installed);
    std::vector<std::string> reports;
    for (const auto& request : services.requests()) {
        if (request.target == "/api/exception/send") reports.push_back(request.body);
    }
    EXPECT_THAT(reports, ElementsAre("pid=135&type=2&exception_code=MD5_Check_Fail_Cfg1"));
}

// A portal that sends every address to its sign-in page: the page is no
// package, so no security alarm, no report to the maker and no file kept;
// the box says the network answered with a web page.
TEST_F(InstallFlow, ASignInPageInsteadOfThePackageIsToldAsSuchAndNeitherReportedNorKept) {
    std::string page =
        "<!DOCTYPE html><html><head><title>Sign in</title></head><body><form "
        "method=\"post\" action=\"/login\"><input name=\"user\"></form>";
    page += std::string(636 - page.size() - 14, ' ') + "</body></html>";
    std::mutex asked;
    std::vector<std::string> portalRequests;
    testsupport::LoopbackServer portal;
    portal.server().Get("/(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(asked);
            portalRequests.push_back(req.method + " " + req.path);
        }
        if (req.path == "/signin") {
            res.set_content(page, "text/html; charset=utf-8");
        } else {
            res.status = 302;
            res.set_header("Location", "/signin?back=" + req.path);
        }
    });
    ASSERT_TRUE(portal.start());
    answer(testsupport::md5Hex(package), portal.url("/" + kPackage));
    startWindow();
    QString describe;
    QString cause;
    apptest::whenBoxShows([&](MessageBoxWnd& box) {
        describe = box.controlText("msg_describe");
        cause = box.controlText("msg_cause");
        apptest::click(box, "btn_yes");
    });
    pressAndWait("install_btn");

    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
    const auto text = [this](const char* group, const char* key) {
        return QString::fromStdString(install::languageText(window->package(), group, key, 0));
    };
    EXPECT_EQ(cause, text("network_cause", "WebPageText"));
    EXPECT_EQ(describe, text("message_page", "UrlFailDexText"));
    for (const auto& request : services.requests()) {
        EXPECT_NE(request.target, "/api/exception/send");
    }
    EXPECT_FALSE(fs::exists(workPackage()));
    EXPECT_FALSE(fs::exists(workPackage().string() + ".xml"));
    std::lock_guard lock(asked);
    EXPECT_FALSE(portalRequests.empty());
    for (const auto& request : portalRequests) EXPECT_TRUE(request.starts_with("HEAD ")) << request;
}

TEST_F(InstallFlow, TryAgainAfterAFailureRunsAgainAsARetry) {
    startWindow();
    services.setFailMode(demo::FailMode::Status500);  // every attempt fails
    int boxes = 0;
    apptest::whenBoxShows([&](MessageBoxWnd& box) {
        ++boxes;
        apptest::click(box, "btn_yes");
    });
    pressAndWait("install_btn");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
    EXPECT_FALSE(showsFinishedTick());
    EXPECT_EQ(window->controlText("start_app").toStdString(),
              install::languageText(window->package(), "install_page", "retry_btn", 0));
    EXPECT_THAT(downloadEvents(), Contains("8.DownFail|First"));

    services.setFailMode(demo::FailMode::None);
    pressAndWait("start_app");
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::Installed);
    const auto events = downloadEvents();
    EXPECT_THAT(events, Contains("8-1.ClickTryAgain|First"));
    EXPECT_THAT(events, Contains("3.Downloading...|Retry"));
    EXPECT_THAT(events, Contains("6.ProgramFinsh|Retry"));
    EXPECT_TRUE(showsFinishedTick());
    EXPECT_EQ(window->controlText("start_app").toStdString(),
              install::languageText(window->package(), "install_page", "start_app", 0));
}

// A work folder on a disk too small for the package: the run ends at once
// with the folder named on the space box, no byte asked for and no empty
// package left; "Try again" once there is room installs.
TEST_F(InstallFlow, AWorkFolderWithoutRoomIsNamedOnTheSpaceBoxAndTryAgainInstalls) {
    startWindow();
    const fs::path workFolder = workPackage().parent_path();
    testsupport::SmallDisk disk(workFolder, "64k,mode=0700");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_GT(package.size(), disk.freeBytes());
    std::string described;
    std::string cause;
    apptest::whenBoxShows([&](MessageBoxWnd& box) {
        described = box.controlText("msg_describe").toStdString();
        cause = box.controlText("msg_cause").toStdString();
        apptest::click(box, "btn_yes");
    });
    pressAndWait("install_btn");
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::DownloadFailed);
    EXPECT_EQ(described,
              install::languageText(window->package(), "message_page", "NoEnoughSpaceDesText", 0));
    EXPECT_EQ(cause,
              "There is not enough free space on the disk that holds " + workFolder.string() + ".");
    for (const auto& request : services.requests()) {
        if (request.target == "/" + kPackage) {
            EXPECT_EQ(request.method, "HEAD");
        }
    }
    EXPECT_FALSE(fs::exists(workPackage()));
    EXPECT_TRUE(window->isControlVisible("text_fail_retry"));

    ASSERT_TRUE(disk.resize("8m,mode=0700"));
    pressAndWait("start_app");
    EXPECT_EQ(window->WaitForRun(), install::InstallRun::End::Installed);
}

}  // namespace
