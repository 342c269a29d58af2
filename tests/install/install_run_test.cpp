#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "install/source_selection.h"
#include "run_test_support.h"
#include "support/log_lines.h"
#include "support/noexec_mount.h"

namespace {

namespace fs = std::filesystem;
using install::InstallRun;
using installtest::RunFixture;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Installer behaviour through the recording program's environment.
class InstallerEnvironment {
  public:
    InstallerEnvironment(int exitCode, int sleepMs) {
        setenv("QH_TEST_EXIT", std::to_string(exitCode).c_str(), 1);
        setenv("QH_TEST_SLEEP_MS", std::to_string(sleepMs).c_str(), 1);
    }
    ~InstallerEnvironment() {
        unsetenv("QH_TEST_EXIT");
        unsetenv("QH_TEST_SLEEP_MS");
    }
};

class InstallRunTest : public testing::Test {
  protected:
    RunFixture f;
};

TEST_F(InstallRunTest, AFirstAttemptInstallsWithTheSwitchesAndCompletes) {
    f.downloadRecordingProgram();
    f.input.productPageUrl = "https://www.quornhaven.com/oskra/welcome";
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);

    EXPECT_THAT(
        f.eventTexts(),
        ElementsAre("DownloaderInfo|BeginDownload001|", "Download|3.Downloading...|First",
                    "DownloadTime|Server|[1~10s]", "DownloaderInfo00|DownloadSuccess001|",
                    "DownloaderInfo|BeginInstall001|", "Download|4.DownFinsh|First",
                    "Download|5.ProgramInstall|First", "DownloaderInfo00|InstallFinish001|",
                    "Download|6.ProgramFinsh|First", "DownloaderInfo00|InstalllProgramTime|0.0"));
    EXPECT_THAT(f.view.steps(),
                ElementsAre("timer on", "hint {f 18}message_page/ClickShortcutToLaunchText{/f}",
                            "timer off", "end", "start button -"));
    EXPECT_EQ(f.candidates.chosen(), f.product->Download_url);
    EXPECT_EQ(f.view.calls().back(), "start button -");
    EXPECT_THAT(f.view.calls(), testing::Contains("progress 100"));
    EXPECT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_EQ(f.downloadCalls[0], f.product->Download_url + " -> " + f.package().string());

    // One argument per switch, the folder with its trailing slash, the log
    // file in the temp folder; nothing of ours inherited.
    const std::string temp = fs::canonical(f.dir / "tmp").string();
    EXPECT_THAT(
        f.record(),
        ElementsAre(testing::StartsWith("cwd "), "arg /VERYSILENT", "arg /SP-", "arg /NORESTART",
                    "arg /DIR=" + f.input.installDir + "/", "arg /LANG=en",
                    "arg /LOG=" + temp + "/Quornhaven Oskra_Setup_20221003141502.log",
                    testing::MatchesRegex("fds( [0-2])*")));
    EXPECT_EQ(fs::status(f.package()).permissions() & fs::perms::others_exec, fs::perms::none);
    EXPECT_TRUE(log.has(" [Download File Path]: " + f.package().string()));
    EXPECT_TRUE(log.has(" [Start Install CmdLine]:  /VERYSILENT /SP- /NORESTART /DIR=\"" +
                        f.input.installDir + "/\" /LANG=en /LOG=\"" + temp +
                        "/Quornhaven Oskra_Setup_20221003141502.log\""));
    EXPECT_TRUE(log.has(" Cmd Finished, nWaitSeconds: "));
    EXPECT_TRUE(log.has(" Speed-Test Totally Take 0 ms"));
    EXPECT_TRUE(log.has(" Download Totally Takes about [1~10s] And Send To Server"));
    EXPECT_TRUE(log.has(" Install Totally Take 0.0 minutes And Send To Server"));
    EXPECT_FALSE(log.has("Retry Frequency"));
    EXPECT_THAT(f.opened, ElementsAre("https://www.quornhaven.com/oskra/welcome"));
    EXPECT_TRUE(log.has(" Open Url: https://www.quornhaven.com/oskra/welcome"));
    EXPECT_TRUE(f.reportBodies.empty());
}

TEST_F(InstallRunTest, DescriptorsOfSetupStayWithSetup) {
    f.downloadRecordingProgram();
    // A descriptor without close-on-exec, as a log file or a socket could be.
    const int leaked = ::open((f.dir / "secret").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ::close(leaked);
    ASSERT_FALSE(f.record().empty());
    EXPECT_THAT(f.record().back(), testing::MatchesRegex("fds( [0-2])*"));
}

TEST_F(InstallRunTest, RetriesOnTheSameAddressUntilTheFourthAttempt) {
    f.downloadRecordingProgram();
    f.downloadResults = {DownloadResult::Stalled, DownloadResult::Failed, DownloadResult::Complete};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_EQ(f.downloadCalls.size(), 3u);
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 3);
    EXPECT_EQ(f.events.count("Download", "4.DownFinsh"), 2);
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|4.DownFinsh|AutoRetry"));
    EXPECT_EQ(log.count(" The Retry Frequency is: "), 2);
    EXPECT_TRUE(log.has("Success，The Retry Frequency is: 2"));
}

struct FailureCase {
    DownloadResult result;
    int code;  // as events carry it
    int box;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << "result " << c.code;
}

class DownloadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailure, ShowsItsBoxThenTheFailurePage) {
    RunFixture f;
    f.downloadResults = {GetParam().result, GetParam().result, GetParam().result,
                         GetParam().result};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    const std::string code = std::to_string(GetParam().code);
    EXPECT_THAT(
        f.eventTexts(),
        ElementsAre("DownloaderInfo|BeginDownload001|", "Download|3.Downloading...|First",
                    "Download|3.Downloading...|AutoRetry", "Download|3.Downloading...|AutoRetry",
                    "Download|3.Downloading...|AutoRetry", "DownloadTime|Server|[11~20s]",
                    "Other|DownErrorCode|error" + code, "DownloaderInfo00|DownloaderFailed|" + code,
                    "Download|8.DownFail|First"));
    EXPECT_THAT(f.view.steps(), ElementsAre("timer on", "box " + std::to_string(GetParam().box),
                                            "failure install_page/retry_btn", "end", "timer off"));
    // The advice link offers the address that failed.
    EXPECT_EQ(f.candidates.chosen(), f.product->Download_url);
    EXPECT_TRUE(log.has(" The Retry Frequency is: 3"));
}

INSTANTIATE_TEST_SUITE_P(Results, DownloadFailure,
                         testing::Values(FailureCase{DownloadResult::Failed, -1, 8},
                                         FailureCase{DownloadResult::NoNetwork, -2, 9},
                                         FailureCase{DownloadResult::Stalled, -3, 10},
                                         FailureCase{DownloadResult::CdnOverused, -4, 10}));

TEST_F(InstallRunTest, AFailingCdnGivesWayToTheNextCandidateOnce) {
    f.downloadRecordingProgram();
    f.product->Extra_download_url = "https://cdn.quornhaven.com/extra/Brevantio_oskra.exe";
    f.candidates.reset({f.product->Download_url, f.product->Extra_download_url});
    f.downloadResults = {DownloadResult::CdnOverused, DownloadResult::CdnOverused,
                         DownloadResult::CdnOverused, DownloadResult::CdnOverused,
                         DownloadResult::Complete};
    fs::create_directories(f.workFolder());
    std::ofstream(f.package().string() + ".xml") << "<TaskInfo/>";
    // The fifth download, on the new address, sees whether the resume file went.
    bool resumeFileGone = false;
    const auto download = f.services.download;
    f.services.download = [&](const std::string& address, const std::string& package,
                              IProgressReceiver& progress) {
        resumeFileGone = !fs::exists(package + ".xml");
        return download(address, package, progress);
    };
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ASSERT_EQ(f.downloadCalls.size(), 5u);
    EXPECT_THAT(f.downloadCalls[4], testing::StartsWith(f.product->Extra_download_url + " -> "));
    EXPECT_TRUE(log.has(" Use New Url: " + f.product->Extra_download_url));
    // Only the resume file went before the new address: the package stayed.
    EXPECT_TRUE(fs::exists(f.package()));
    EXPECT_EQ(f.candidates.chosen(), f.product->Extra_download_url);
    // The time goes to the CDN the package came from.
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloadTime|CDN|[11~20s]"));
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 5);
    EXPECT_TRUE(resumeFileGone);
}

TEST_F(InstallRunTest, AFailingCdnWithoutAnotherCandidateCountsAgainstTheCdn) {
    f.downloadResults = std::deque(4, DownloadResult::CdnOverused);
    install::UninstallValues uninstall(platform::Registry(f.dir / "machine.db"),
                                       f.product->Software_name);
    ASSERT_TRUE(uninstall.write("RequestTooMuchTimes", "3"));
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_EQ(f.downloadCalls.size(), 4u);
    EXPECT_EQ(uninstall.read("RequestTooMuchTimes"), "4");
    EXPECT_TRUE(uninstall.isCdnForbidden());
    EXPECT_THAT(f.view.steps(), testing::Contains("box 10"));
}

TEST_F(InstallRunTest, AFailedDownloadsBoxNamesTheCauseTheNetworkGave) {
    f.downloadResults = std::deque(4, DownloadResult::Stalled);
    f.networkFailure = {base::NetworkCause::ProxySignIn, 407, ""};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_THAT(f.view.steps(), testing::Contains("box 10: the proxy asks to sign in"));
    EXPECT_TRUE(log.has(" Download failed: the proxy asks to sign in"));
}

// No run waits at 0 % on a folder it cannot use: the user hears which
// folder and why, and may try again.
TEST_F(InstallRunTest, WithoutAWorkFolderTheRunEndsAtOnceWithTheFolderAndWhy) {
    f.input.workFolder.refused = {
        {"/home/u/.cache/quornhaven/tmp", {platform::FolderRefusal::OtherOwner, 0}},
        {"/var/tmp", {platform::FolderRefusal::CannotCreate}}};
    EXPECT_EQ(f.run(), InstallRun::End::WorkFolderFailed);
    EXPECT_THAT(f.eventTexts(), ElementsAre("DownloaderInfo|BeginDownload001|",
                                            "DownloaderInfo00|DownloaderFailed|Unknown",
                                            "Download|8.DownFail|First"));
    EXPECT_THAT(
        f.view.steps(),
        ElementsAre("folder box /home/u/.cache/quornhaven/tmp " +
                        std::to_string(static_cast<int>(platform::FolderRefusal::OtherOwner)),
                    "failure install_page/retry_btn", "end", "timer off"));
    EXPECT_TRUE(f.downloadCalls.empty());
}

TEST_F(InstallRunTest, TheRunUsesTheFolderItWasGiven) {
    f.downloadRecordingProgram();
    const fs::path given = f.dir / "given";
    fs::create_directory(given);
    f.input.workFolder.folder = given;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ASSERT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_THAT(f.downloadCalls[0],
                testing::EndsWith(" -> " + (given / f.package().filename()).string()));
    EXPECT_FALSE(fs::exists(f.workFolder()));
}

// A temp folder where programs cannot run: the installer runs from the
// user's cache folder instead of failing to start.
TEST_F(InstallRunTest, ANoexecTempFolderStillInstalls) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a noexec file system needs root";
    fs::remove_all(f.dir / "tmp");
    const testsupport::NoexecMount noexec(f.dir / "tmp");
    if (!noexec.mounted()) GTEST_SKIP() << "this system lets no tmpfs be mounted here";
    f.downloadRecordingProgram();
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    const fs::path cacheFolder =
        f.dir / "home" / ".cache" / "quornhaven" / "tmp" / "Brevantio_oskra";
    ASSERT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_THAT(f.downloadCalls[0],
                testing::EndsWith(" -> " + (cacheFolder / f.package().filename()).string()));
    // The installer really ran: it left its record beside itself.
    EXPECT_TRUE(fs::exists(cacheFolder / (f.package().filename().string() + ".record")));
}

TEST_F(InstallRunTest, ALandingPageAddressJoinsTheCandidates) {
    f.downloadRecordingProgram();
    f.product->Cnet_download_url = "https://landing.example/oskra";
    f.candidates.reset({"https://dl.quornhaven.com/Brevantio_oskra.exe"});
    f.services.fetchPage = [](const std::string& url) {
        return url == "https://landing.example/oskra"
                   ? std::string("<a data-dl-url='https://mirror.example/B.exe'>")
                   : std::string();
    };
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ASSERT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_THAT(f.downloadCalls[0], testing::StartsWith("https://mirror.example/B.exe -> "));
    // The advice link sees the candidate the run added.
    EXPECT_THAT(f.candidates.list(), ElementsAre("https://dl.quornhaven.com/Brevantio_oskra.exe",
                                                 "https://mirror.example/B.exe"));
    EXPECT_EQ(f.candidates.chosen(), "https://mirror.example/B.exe");
}

TEST_F(InstallRunTest, AnMd5MismatchIsReportedAndTheInstallationGoesOn) {
    f.downloadRecordingProgram();
    f.md5Passes = false;
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_THAT(f.reportBodies, ElementsAre("pid=135&type=2&exception_code=MD5_Check_Fail_Cfg1"));
    EXPECT_TRUE(
        log.has(" Send error report: pid=135&type=2&exception_code=MD5_Check_Fail_Cfg1, "
                "response is ok, return 0"));
}

TEST_F(InstallRunTest, ABadSignatureIsReportedAndNeverRun) {
    f.downloadRecordingProgram();
    f.signaturePasses = false;
    EXPECT_EQ(f.run(), InstallRun::End::SignatureFailed);
    EXPECT_THAT(f.reportBodies, ElementsAre("pid=135&type=2&exception_code=Hash_Check_Fail_Cfg1"));
    EXPECT_FALSE(fs::exists(f.package().string() + ".record"));
    EXPECT_EQ(fs::status(f.package()).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|DownloaderFailed|-5"));
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 3, steps.end()),
                ElementsAre("box 7", "failure install_page/retry_btn", "end"));
}

TEST_F(InstallRunTest, BothChecksFailingIsOneReport) {
    f.md5Passes = false;
    f.signaturePasses = false;
    EXPECT_EQ(f.run(), InstallRun::End::SignatureFailed);
    EXPECT_THAT(f.reportBodies,
                ElementsAre("pid=135&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"));
}

TEST_F(InstallRunTest, AConfigurationFromTheSkinSkipsTheMd5Check) {
    f.product->source = ConfigSource::File;
    f.md5Passes = false;
    f.signaturePasses = false;
    EXPECT_EQ(f.run(), InstallRun::End::SignatureFailed);
    EXPECT_EQ(f.md5Checks, 0);
    EXPECT_THAT(f.reportBodies, ElementsAre("pid=135&type=2&exception_code=Hash_Check_Fail_Cfg2"));
}

TEST_F(InstallRunTest, APackageThatIsNoInstallerEndsAtOneHundredPercent) {
    f.product->Extra_download_url =
        "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.apk";
    f.signaturePasses = false;  // never asked
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::NotAnInstaller);
    ASSERT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_THAT(
        f.downloadCalls[0],
        testing::EndsWith(" -> " + (f.dir / "downloads" / "Brevantio_oskra1.0.0.0.apk").string()));
    EXPECT_THAT(f.view.steps(), ElementsAre("timer on", "end"));
    EXPECT_EQ(f.view.calls()[f.view.calls().size() - 2], "progress 100");
    EXPECT_TRUE(log.has("APP DownloaderSucceed"));
    EXPECT_TRUE(f.reportBodies.empty());
}

TEST_F(InstallRunTest, AnInstallerThatRunsTooLongIsLeftAndTheRunFails) {
    f.downloadRecordingProgram();
    f.services.installerMaxSteps = 3;
    f.services.installerStepWait = std::chrono::milliseconds(20);
    InstallerEnvironment slow(0, 3000);
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerTimedOut);
    EXPECT_TRUE(log.has(" Cmd nWaitSeconds timed out: 3"));
    EXPECT_EQ(f.events.count("DownloaderInfo", "InstallFailed"), 1);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|"));
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("timer off", "failure install_page/retry_btn", "box 6", "end"));
    // 91, 92, 93: one step each.
    const auto calls = f.view.calls();
    EXPECT_THAT(calls, testing::IsSupersetOf({"progress 91", "progress 92", "progress 93"}));
}

TEST_F(InstallRunTest, AnInstallerThatFailsIsNotReportedAsInstalled) {
    f.downloadRecordingProgram();
    InstallerEnvironment failing(3, 0);
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerFailed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|exit3"));
    EXPECT_EQ(f.events.count("DownloaderInfo00", "InstallFinish001"), 0);
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("timer off", "failure install_page/retry_btn", "box 12", "end"));
    // The package is valid: it stays for "Try again".
    EXPECT_TRUE(fs::exists(f.package()));
    EXPECT_TRUE(log.has(" Installer ended with exit3"));
}

TEST_F(InstallRunTest, AnInstallerThatCannotStartFailsAtOnce) {
    f.packageBytes = "not a program at all";
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerTimedOut);
    EXPECT_TRUE(log.has(" Installer could not start: "));
    EXPECT_TRUE(log.has(" Cmd nWaitSeconds timed out: 0"));
    EXPECT_THAT(f.view.steps(), testing::Contains("box 6"));
}

// The user's answer to the box decides whether the package stays: one that
// failed its check or whose installer did not finish goes with "Confirm" or
// the box's close button (with its resume file), never when the window
// manager closed the box; a package whose installer failed verified and stays.
TEST(InstallRunBoxes, AnAnswerGivesUpAPackageThatFailedOrTimedOut) {
    using install::BoxAnswer;
    const auto badSignature = [](RunFixture& f) {
        f.downloadRecordingProgram();
        f.signaturePasses = false;
    };
    const auto notAProgram = [](RunFixture& f) { f.packageBytes = "not a program at all"; };
    const auto failingInstaller = [](RunFixture& f) { f.downloadRecordingProgram(); };
    const struct {
        const char* what;
        std::function<void(RunFixture&)> arrange;
        int exitCode;
        BoxAnswer answer;
        InstallRun::End end;
        bool removed;
    } cases[] = {
        {"bad signature, Confirm", badSignature, 0, BoxAnswer::Yes,
         InstallRun::End::SignatureFailed, true},
        {"bad signature, close button", badSignature, 0, BoxAnswer::CloseButton,
         InstallRun::End::SignatureFailed, true},
        {"bad signature, window manager", badSignature, 0, BoxAnswer::Dismissed,
         InstallRun::End::SignatureFailed, false},
        {"installer never started, Confirm", notAProgram, 0, BoxAnswer::Yes,
         InstallRun::End::InstallerTimedOut, true},
        {"installer never started, window manager", notAProgram, 0, BoxAnswer::Dismissed,
         InstallRun::End::InstallerTimedOut, false},
        {"installer failed, OK", failingInstaller, 3, BoxAnswer::Yes,
         InstallRun::End::InstallerFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        c.arrange(f);
        f.view.boxAnswer = c.answer;
        const auto download = f.services.download;
        f.services.download = [&download](const std::string& address, const std::string& package,
                                          IProgressReceiver& progress) {
            const auto result = download(address, package, progress);
            std::ofstream(package + ".xml") << "<TaskInfo/>";
            return result;
        };
        InstallerEnvironment installer(c.exitCode, 0);
        EXPECT_EQ(f.run(), c.end);
        EXPECT_EQ(fs::exists(f.package()), !c.removed);
        EXPECT_EQ(fs::exists(f.package().string() + ".xml"), !c.removed);
    }
}

TEST_F(InstallRunTest, ARetryRunCarriesItsLabelAndTheShortcutHintChoice) {
    f.downloadRecordingProgram();
    f.input.retry = true;
    f.input.needStart = 0;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|3.Downloading...|Retry"));
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|6.ProgramFinsh|Retry"));
    EXPECT_EQ(f.view.calls().back(), "start - hint");
    f.view.clear();
    f.input.needStart = 7;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_EQ(f.view.calls().back(), "start - -");
}

TEST_F(InstallRunTest, InstallationMinutesAreCutToHundredthsBeforeTheyArePrinted) {
    f.downloadRecordingProgram();
    f.verifyMs = 5999;  // 0.09998 minutes: cut to 0.09, printed 0.1
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|InstalllProgramTime|0.1"));
    EXPECT_TRUE(log.has(" Install Totally Take 0.1 minutes And Send To Server"));
}

TEST_F(InstallRunTest, AStaleMarkerBesideThePackageClearsItBeforeTheDownload) {
    fs::create_directories(f.workFolder());
    std::ofstream(f.package()) << "an older build";
    std::ofstream(f.package().string() + ".xml") << "<TaskInfo/>";
    std::ofstream(f.package().string() + ".db") << "0.9.0.0###" << f.product->Md5;
    bool oldFilesGone = false;
    f.services.download = [&](const std::string&, const std::string& package, IProgressReceiver&) {
        oldFilesGone =
            !fs::exists(package) && !fs::exists(package + ".xml") && !fs::exists(package + ".db");
        return DownloadResult::Failed;
    };
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_TRUE(oldFilesGone);
}

TEST_F(InstallRunTest, TheProductsOwnIdChoosesTheJapaneseCodeAndTheLanguageRecord) {
    f.downloadRecordingProgram();
    // The window was built for 135; the configuration answer names 122.
    std::const_pointer_cast<CConfigure>(f.product)->Downloader_id = 122;
    f.input.language = 1;
    ASSERT_TRUE(f.services.machineStore().createKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_THAT(f.record(), testing::Contains("arg /LANG=jp"));
    const auto key = f.services.machineStore().openKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Quornhaven Oskra}_is1");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("Inno Setup: Language"), "ja");
}

TEST_F(InstallRunTest, AnInstallerKilledByASignalFailsWithItsShellStatus) {
    f.downloadRecordingProgram();
    setenv("QH_TEST_SIGNAL", "9", 1);
    const InstallRun::End end = f.run();
    unsetenv("QH_TEST_SIGNAL");
    EXPECT_EQ(end, InstallRun::End::InstallerFailed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|exit137"));
}

TEST(DownloadTimeBucket, CountsWholeSecondsInTens) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {0, "0s"},        {1, "[1~10s]"},   {10, "[1~10s]"},    {11, "[11~20s]"},
        {20, "[11~20s]"}, {21, "[21~30s]"}, {100, "[91~100s]"}, {101, "[101~110s]"},
    };
    for (const auto& [seconds, bucket] : cases) {
        EXPECT_EQ(install::downloadTimeBucket(seconds), bucket) << seconds;
    }
}

}  // namespace
