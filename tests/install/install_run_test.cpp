/*
 * Runs an installation from download through package checks to the finished installer, on a
 * fixture that scripts the inputs and records events, view calls, reports and log lines. A test
 * arranges the fixture first, calls run(), then compares the returned end and the recordings with
 * what that outcome should leave behind. Real child processes serve as installers; they take their
 * behaviour from environment variables, so small helper objects set these before the run and clear
 * them afterwards. The installer lock file is shared between a run, the installer it starts and a
 * later run, and several tests depend on who still holds it and when it is let go.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <system_error>

#include "install/installer_lock.h"
#include "install/source_selection.h"
#include "run_test_support.h"
#include "support/log_lines.h"
#include "support/noexec_mount.h"
#include "support/small_disk.h"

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
    // The values reach the installer through the environment it inherits, so the object has to
    // exist before run() starts the process. The last argument of 1 replaces a value that is
    // already set.
    InstallerEnvironment(int exitCode, int sleepMs) {
        setenv("QH_TEST_EXIT", std::to_string(exitCode).c_str(), 1);
        setenv("QH_TEST_SLEEP_MS", std::to_string(sleepMs).c_str(), 1);
    }
    // Clears the variables instead of restoring earlier values, so a later test in the same
    // process does not inherit this exit code or delay.
    ~InstallerEnvironment() {
        unsetenv("QH_TEST_EXIT");
        unsetenv("QH_TEST_SLEEP_MS");
    }
};

// The test framework builds a new object for each TEST_F, so scripted results and recordings start
// afresh. Tests that loop over a table or take a parameter build their own RunFixture in the body
// instead.
class InstallRunTest : public testing::Test {
  protected:
    RunFixture f;
};

// The reference for a clean run. The events and steps are compared as whole ordered lists, so an
// extra, missing or swapped entry fails here even where the other tests look for single entries.
TEST_F(InstallRunTest, AFirstAttemptInstallsWithTheSwitchesAndCompletes) {
    f.downloadRecordingProgram();
    f.input.productPageUrl = "https://www.quornhaven.com/oskra/welcome";
    // Created before run(), so that the lines the run writes can be searched afterwards.
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);

    EXPECT_THAT(
        f.eventTexts(),
        ElementsAre("DownloaderInfo|BeginDownload001|", "Download|3.Downloading...|First",
                    "DownloadTime|Server|[1~10s]", "DownloaderInfo00|DownloadSuccess001|",
                    "DownloaderInfo|BeginInstall001|", "Download|4.DownFinsh|First",
                    "Download|5.ProgramInstall|First", "DownloaderInfo00|InstallFinish001|",
                    "Download|6.ProgramFinsh|First", "DownloaderInfo00|InstalllProgramTime|0.0"));
    // steps() leaves out the progress calls: this exact list has none, while calls() below does
    // contain "progress 100". Use calls() when a test is about progress.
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
    // The record comes from the started program itself, so it shows what really arrived. The log
    // path contains a space and still comes as one argument without quotes, which shows that no
    // shell or splitting by spaces lies in between.
    EXPECT_THAT(
        f.record(),
        ElementsAre(testing::StartsWith("cwd "), "arg /VERYSILENT", "arg /SP-", "arg /NORESTART",
                    "arg /DIR=" + f.input.installDir + "/", "arg /LANG=en",
                    "arg /LOG=" + temp + "/Quornhaven Oskra_Setup_20221003141502.log",
                    testing::MatchesRegex("fds( [0-2])* 3")));
    EXPECT_TRUE(log.has(" [Download File Path]: " + f.package().string()));
    // The logged command line is for reading: it puts quotes around the folder and the log path,
    // which the arguments recorded above do not carry.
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

// A descriptor opened without O_CLOEXEC survives exec, so unless the start of the installer closes
// it, its number would turn up in the list the recording program writes.
TEST_F(InstallRunTest, DescriptorsOfSetupStayWithSetup) {
    f.downloadRecordingProgram();
    // A descriptor without close-on-exec, as a log file or a socket could be.
    const int leaked = ::open((f.dir / "secret").c_str(), O_CREAT | O_WRONLY, 0600);
    // A number below 3 would mean that a standard stream was closed. The pattern below accepts 0
    // to 2, so such a leak would go unnoticed.
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ::close(leaked);
    // back() on an empty record would be undefined, so the test stops here if the installer left
    // none.
    ASSERT_FALSE(f.record().empty());
    // Only the installer lock, as descriptor 3.
    EXPECT_THAT(f.record().back(), testing::MatchesRegex("fds( [0-2])* 3"));
}

TEST_F(InstallRunTest, RetriesOnTheSameAddressUntilTheFourthAttempt) {
    f.downloadRecordingProgram();
    // Two results that fail and one that completes make three attempts. The numbers below follow
    // from that: three download starts and two retries.
    f.downloadResults = {DownloadResult::Stalled, DownloadResult::Failed, DownloadResult::Complete};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_EQ(f.downloadCalls.size(), 3u);
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 3);
    EXPECT_EQ(f.events.count("Download", "4.DownFinsh"), 2);
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|4.DownFinsh|AutoRetry"));
    // The leading space in the pattern matters: in the success line "The" follows a full-width
    // comma, so that line is not counted and the two retries remain.
    EXPECT_EQ(log.count(" The Retry Frequency is: "), 2);
    EXPECT_TRUE(log.has("Success，The Retry Frequency is: 2"));
}

struct FailureCase {
    DownloadResult result;
    int code;  // as events carry it
    // The number the view records after "box ". Different results may share one, as the table of
    // cases below shows.
    int box;
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << "result " << c.code;
}

// Adds nothing but the parameter; the test creates its own fixture.
class DownloadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailure, ShowsItsBoxThenTheFailurePage) {
    RunFixture f;
    // Four results cover the first attempt and the three automatic retries. The same four attempts
    // appear below as one start event labelled First and three labelled AutoRetry.
    f.downloadResults = {GetParam().result, GetParam().result, GetParam().result,
                         GetParam().result};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    const std::string code = std::to_string(GetParam().code);
    // The list ends with the failure event and holds no finish or install event, so a run that
    // gave up on the download did not go on to the installation.
    EXPECT_THAT(
        f.eventTexts(),
        ElementsAre("DownloaderInfo|BeginDownload001|", "Download|3.Downloading...|First",
                    "Download|3.Downloading...|AutoRetry", "Download|3.Downloading...|AutoRetry",
                    "Download|3.Downloading...|AutoRetry", "DownloadTime|Server|[11~20s]",
                    "Other|DownErrorCode|error" + code, "DownloaderInfo00|DownloaderFailed|" + code,
                    "Download|8.DownFail|First"));
    // The timer stops after "end" here, whereas a successful run stops it before "end". Code that
    // relies on one order for both outcomes would break one of the two tests.
    EXPECT_THAT(f.view.steps(), ElementsAre("timer on", "box " + std::to_string(GetParam().box),
                                            "failure install_page/retry_btn", "end", "timer off"));
    // The advice link offers the address that failed.
    EXPECT_EQ(f.candidates.chosen(), f.product->Download_url);
    EXPECT_TRUE(log.has(" The Retry Frequency is: 3"));
}

// For the first row the events must carry "error-1" and "DownloaderFailed|-1", and the view must
// show box 8. Stalled and CdnOverused share box 10, so the code in the events is what tells them
// apart.
INSTANTIATE_TEST_SUITE_P(Results, DownloadFailure,
                         testing::Values(FailureCase{DownloadResult::Failed, -1, 8},
                                         FailureCase{DownloadResult::NoNetwork, -2, 9},
                                         FailureCase{DownloadResult::Stalled, -3, 10},
                                         FailureCase{DownloadResult::CdnOverused, -4, 10}));

// The first four results use up the attempts on the first address; the fifth belongs to the extra
// address and completes. The switch therefore brings a fresh attempt instead of ending the run as
// the same four results do in the next test.
TEST_F(InstallRunTest, AFailingCdnGivesWayToTheNextCandidateOnce) {
    f.downloadRecordingProgram();
    f.product->Extra_download_url = "https://cdn.quornhaven.com/extra/Brevantio_oskra.exe";
    // The order counts: the run starts with the first candidate and has the second one left to
    // move to.
    f.candidates.reset({f.product->Download_url, f.product->Extra_download_url});
    f.downloadResults = {DownloadResult::CdnOverused, DownloadResult::CdnOverused,
                         DownloadResult::CdnOverused, DownloadResult::CdnOverused,
                         DownloadResult::Complete};
    // Leftovers of a partial download have to lie in the work folder before the run, or their fate
    // at the change of address could not be observed.
    fs::create_directories(f.workFolder());
    std::ofstream(f.package().string() + ".xml") << "<TaskInfo/>";
    std::ofstream(f.package()) << "part";
    // The fifth download, on the new address, sees whether the resume file went.
    bool resumeFileGone = false;
    // The lambda below sets both flags again on each download, so after the run they hold what the
    // last of the five calls saw.
    bool packageStayed = false;
    // The fixture's function is copied before the member is replaced. Calling f.services.download
    // from inside the new lambda would make it call itself without end.
    const auto download = f.services.download;
    f.services.download = [&](const std::string& address, const std::string& package,
                              const AnnouncedPackage& announced, IProgressReceiver& progress,
                              platform::PackageDigests& digests) {
        resumeFileGone = !fs::exists(package + ".xml");
        packageStayed = fs::exists(package);
        return download(address, package, announced, progress, digests);
    };
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ASSERT_EQ(f.downloadCalls.size(), 5u);
    EXPECT_THAT(f.downloadCalls[4], testing::StartsWith(f.product->Extra_download_url + " -> "));
    EXPECT_TRUE(log.has(" Use New Url: " + f.product->Extra_download_url));
    // Only the resume file went before the new address: the package stayed.
    EXPECT_TRUE(packageStayed);
    EXPECT_EQ(f.candidates.chosen(), f.product->Extra_download_url);
    // The time goes to the CDN the package came from.
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloadTime|CDN|[11~20s]"));
    // Four starts on the first address plus one on the second: changing the address does not reset
    // or skip this event.
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 5);
    EXPECT_TRUE(resumeFileGone);
}

TEST_F(InstallRunTest, AFailingCdnWithoutAnotherCandidateCountsAgainstTheCdn) {
    // Only the result is scripted. The candidates stay as the fixture made them, so after four
    // failures there is no other address to take.
    f.downloadResults = std::deque(4, DownloadResult::CdnOverused);
    install::UninstallValues uninstall(platform::Registry(f.dir / "machine.db"),
                                       f.product->Software_name);
    // Starting at 3 shows two things at once: four failed downloads in one run add one to the
    // count, giving 4 and not 7, and isCdnForbidden() answers true at that count.
    ASSERT_TRUE(uninstall.write("RequestTooMuchTimes", "3"));
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_EQ(f.downloadCalls.size(), 4u);
    EXPECT_EQ(uninstall.read("RequestTooMuchTimes"), "4");
    EXPECT_TRUE(uninstall.isCdnForbidden());
    EXPECT_THAT(f.view.steps(), testing::Contains("box 10"));
}

TEST_F(InstallRunTest, AFailedDownloadsBoxNamesTheCauseTheNetworkGave) {
    f.downloadResults = std::deque(4, DownloadResult::Stalled);
    // The download result and the network cause are separate inputs. Stalled still picks box 10,
    // as in the table above, and the cause adds the text after the number. 407 is the HTTP status
    // for a proxy that wants authentication.
    f.networkFailure = {base::NetworkCause::ProxySignIn, 407, ""};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_THAT(f.view.steps(), testing::Contains("box 10: the proxy asks to sign in"));
    EXPECT_TRUE(log.has(" Download failed: the proxy asks to sign in"));
}

// A server that keeps sending less than it announces would do so on every
// attempt: the first one ends the run, naming that cause.
TEST_F(InstallRunTest, AServerSendingLessThanItAnnouncesEndsTheRunAtOnceWithThatCause) {
    // The second result would let another attempt succeed. An end of DownloadFailed after one call
    // therefore shows that the run did not try again.
    f.downloadResults = {DownloadResult::ShortAnswers, DownloadResult::Complete};
    f.networkFailure = {base::NetworkCause::ShortAnswer, 0, ""};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_THAT(f.view.steps(), testing::Contains("box 8: the server sent less than it announced"));
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|DownloaderFailed|-7"));
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 1);
    EXPECT_TRUE(log.has(" Download failed: the server sent less than it announced"));
}

// No run waits at 0 % on a folder it cannot use: the user hears which
// folder and why, and may try again.
TEST_F(InstallRunTest, WithoutAWorkFolderTheRunEndsAtOnceWithTheFolderAndWhy) {
    // Two folders are refused with different reasons. The box must name the first one with its own
    // reason; the second does not appear in the steps.
    f.input.workFolder.refused = {
        {"/home/u/.cache/quornhaven/tmp", {platform::FolderRefusal::OtherOwner, 0}},
        {"/var/tmp", {platform::FolderRefusal::CannotCreate}}};
    EXPECT_EQ(f.run(), InstallRun::End::WorkFolderFailed);
    // No download was tried, so there is no start event, and the failure event carries "Unknown"
    // where a download result would give a number.
    EXPECT_THAT(f.eventTexts(), ElementsAre("DownloaderInfo|BeginDownload001|",
                                            "DownloaderInfo00|DownloaderFailed|Unknown",
                                            "Download|8.DownFail|First"));
    // The steps hold "timer off" without an earlier "timer on", because the run ends before the
    // timer is started.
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
    // f.workFolder() still names the usual folder after this assignment. Its absence at the end
    // shows that the run did not create it on the side.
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
    // The mount object is local to the test body, so it is destroyed before the fixture member f
    // and the folders that belong to it.
    const testsupport::NoexecMount noexec(f.dir / "tmp");
    if (!noexec.mounted()) GTEST_SKIP() << "this system lets no tmpfs be mounted here";
    f.downloadRecordingProgram();
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    // The user's home lies inside the fixture's folder, so the fallback to the cache can be
    // checked without touching the real home of whoever runs the tests.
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
    // The candidate list below does not contain this address. It names a page to be read, and what
    // gets downloaded is the link found on that page.
    f.product->Cnet_download_url = "https://landing.example/oskra";
    f.candidates.reset({"https://dl.quornhaven.com/Brevantio_oskra.exe"});
    // Answers with a page for the landing address alone and with empty text for other addresses.
    // The package address sits in the data-dl-url attribute, which the run has to pick out of the
    // markup.
    f.services.fetchPage = [](const std::string& url) {
        return url == "https://landing.example/oskra"
                   ? std::string("<a data-dl-url='https://mirror.example/B.exe'>")
                   : std::string();
    };
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    ASSERT_EQ(f.downloadCalls.size(), 1u);
    // The address found on the page goes to the end of the candidate list, as the next check
    // shows, and is still the one downloaded first.
    EXPECT_THAT(f.downloadCalls[0], testing::StartsWith("https://mirror.example/B.exe -> "));
    // The advice link sees the candidate the run added.
    EXPECT_THAT(f.candidates.list(), ElementsAre("https://dl.quornhaven.com/Brevantio_oskra.exe",
                                                 "https://mirror.example/B.exe"));
    EXPECT_EQ(f.candidates.chosen(), "https://mirror.example/B.exe");
}

// The MD5 result is a matter for the report alone; the signature check, which passes here, decides
// whether the installer may start.
TEST_F(InstallRunTest, AnMd5MismatchIsReportedAndTheInstallationGoesOn) {
    f.downloadRecordingProgram();
    f.md5Passes = false;
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    // The ending Cfg1 belongs to a configuration that did not come from the skin; with
    // ConfigSource::File the same report ends in Cfg2, as a test further down expects.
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
    // The recording program writes this file beside itself, so its absence shows that the package
    // was not started.
    EXPECT_FALSE(fs::exists(f.package().string() + ".record"));
    // The owner's execute bit is given after the checks pass, so a rejected package must lack it.
    // For a missing file the standard library reports permissions as unknown with all bits set, so
    // this line also fails if the package is gone.
    EXPECT_EQ(fs::status(f.package()).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|DownloaderFailed|-5"));
    const auto steps = f.view.steps();
    // Looks at the last three steps and leaves the earlier ones open. The box comes before the
    // failure page here, while a failing installer shows the page first and the box after it.
    EXPECT_THAT(std::vector(steps.end() - 3, steps.end()),
                ElementsAre("box 7", "failure install_page/retry_btn", "end"));
}

TEST_F(InstallRunTest, BothChecksFailingIsOneReport) {
    // Both checks are still carried out when the first one fails. Otherwise the single report
    // below could not name both causes in one code.
    f.md5Passes = false;
    f.signaturePasses = false;
    EXPECT_EQ(f.run(), InstallRun::End::SignatureFailed);
    EXPECT_THAT(f.reportBodies,
                ElementsAre("pid=135&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"));
}

TEST_F(InstallRunTest, AConfigurationFromTheSkinSkipsTheMd5Check) {
    f.product->source = ConfigSource::File;
    // If the check were asked, this would add the MD5 part to the reported code. The count of zero
    // and the code without that part show the skip from two sides.
    f.md5Passes = false;
    f.signaturePasses = false;
    EXPECT_EQ(f.run(), InstallRun::End::SignatureFailed);
    EXPECT_EQ(f.md5Checks, 0);
    EXPECT_THAT(f.reportBodies, ElementsAre("pid=135&type=2&exception_code=Hash_Check_Fail_Cfg2"));
}

// A resumed download must belong to the announced package; a record from
// the skin announces none worth holding it to.
TEST(InstallRunDownloads, EveryDownloadIsOfThePackageTheConfigurationAnnounced) {
    // Each row pairs where the configuration came from with what the download must be told: the
    // MD5 and size for Xml, a default-made AnnouncedPackage for File.
    const struct {
        ConfigSource source;
        AnnouncedPackage expected;
    } cases[] = {
        {ConfigSource::Xml, {"0123456789abcdef0123456789abcdef", 34567890}},
        {ConfigSource::File, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        // A fixture per row, so that the announcements of one source do not add to the count of
        // the next.
        RunFixture run;
        run.product->source = c.source;
        run.product->Filesize = 34567890;
        // A failure followed by a success gives two calls, so the retry is checked as well as the
        // first attempt. The end of the run does not matter here and is ignored.
        run.downloadResults = {DownloadResult::Failed, DownloadResult::Complete};
        run.run();
        ASSERT_EQ(run.announcements.size(), 2u);
        for (const auto& announced : run.announcements) {
            EXPECT_EQ(announced.md5, c.expected.md5);
            EXPECT_EQ(announced.size, c.expected.size);
        }
    }
}

TEST_F(InstallRunTest, APackageThatIsNoInstallerEndsAtOneHundredPercent) {
    // The .apk ending of the address is what sets this case apart. The package then goes to the
    // downloads folder, under a name that has the version put before the ending.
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
    // The last call is "end", so the one before it must be the full progress. steps() would not
    // show this, as it leaves progress out.
    EXPECT_EQ(f.view.calls()[f.view.calls().size() - 2], "progress 100");
    EXPECT_TRUE(log.has("APP DownloaderSucceed"));
    EXPECT_TRUE(f.reportBodies.empty());
}

// An installer that waits for a file the test makes when it wants it to end.
class HeldInstaller {
  public:
    // The installer learns the file's name from the environment it inherits, so this object has to
    // be made before the installer is started.
    explicit HeldInstaller(const fs::path& release) : m_release(release) {
        setenv("QH_TEST_WAIT_FILE", release.c_str(), 1);
    }
    // Releases again even if the test already did. A failed ASSERT leaves the test early, and
    // without this the child process would go on waiting for its file.
    ~HeldInstaller() {
        unsetenv("QH_TEST_WAIT_FILE");
        this->release();
    }
    // The existence of the file is the signal, so calling this twice does no harm.
    void release() { std::ofstream(m_release) << "go"; }

  private:
    fs::path m_release;
};

// The pid the installer lock records, while the test holds the lock itself.
std::optional<install::InstallerLock::Record> lockRecord(const fs::path& file) {
    // Opens the file without trying to lock it, so it works while an installer holds the lock. An
    // empty result means that the file did not open or that read() found no record.
    auto lock = install::InstallerLock::open(file);
    return lock ? lock->read() : std::nullopt;
}

// Reaps the installer a run left running once it has been released.
void reap(pid_t pid) {
    // Blocks until the process has ended, so calling it before release() would hang the test. An
    // installer that ended but was not collected would stay behind as a zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST_F(InstallRunTest, AnInstallerStillRunningIsWaitedForAgainWhenTheUserKeepsWaiting) {
    f.downloadRecordingProgram();
    // Shortens the wait, so that the question in box 6 comes up within the time of a test.
    f.askSoonAboutTheInstaller();
    HeldInstaller installer(f.dir / "release");
    f.view.boxAnswer = install::BoxAnswer::Yes;
    // The release happens inside the call that shows the box. The installer is thus certain to be
    // running when the question is asked, and the renewed wait that follows the answer can see it
    // end.
    f.view.onCall = [&installer](const std::string& call) {
        if (call == "box 6") installer.release();
    };
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_TRUE(log.has(" Cmd nWaitSeconds timed out: 2"));
    // Running out of time and being told to keep waiting is not a failure, so no failed event may
    // be sent before the installer has had its chance.
    EXPECT_EQ(f.events.count("DownloaderInfo", "InstallFailed"), 0);
    const auto steps = f.view.steps();
    EXPECT_THAT(steps, testing::Contains("box 6"));
    EXPECT_THAT(std::vector(steps.end() - 2, steps.end()), ElementsAre("end", "start button -"));
    EXPECT_THAT(f.view.calls(), testing::IsSupersetOf({"progress 91", "progress 92"}));
}

// Stopping leaves the installer running and its package in place; "Try
// again" finds the installer's lock held and waits instead of starting a
// second one, then judges it by the program in the folder it recorded.
TEST_F(InstallRunTest, StoppingTheWaitLeavesTheInstallerAndARetryWaitsForIt) {
    f.downloadRecordingProgram();
    f.askSoonAboutTheInstaller();
    HeldInstaller installer(f.dir / "release");
    f.view.boxAnswer = install::BoxAnswer::No;
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerTimedOut);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|"));
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("box 6", "timer off", "failure install_page/retry_btn", "end"));
    EXPECT_TRUE(fs::exists(f.package()));
    const auto permissions = fs::status(f.package()).permissions();
    // The package was made executable for its owner and, as the next line checks, for nobody else.
    EXPECT_EQ(permissions & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(permissions & (fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
    const auto record = lockRecord(f.lockFile());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->installDir, f.input.installDir);
    // kill() takes zero and negative numbers as process groups, so without this check the next
    // line could succeed without saying anything about the installer.
    ASSERT_GT(record->pid, 0);
    // Signal 0 delivers nothing; the call just tells whether the process still exists.
    EXPECT_EQ(::kill(record->pid, 0), 0) << "the installer was stopped";

    // Clears the view so that the steps of the second run stand alone. The events are kept on
    // purpose: the later count of one "5.ProgramInstall" covers both runs.
    f.view.clear();
    f.input.retry = true;
    // The released installer may take a while to go on a slow (sanitized)
    // build; the wait ends as soon as it has.
    f.services.installerMaxSteps = 1000;
    // The program is put in place before the installer is released. Once the lock is free the run
    // looks for the program in the recorded folder, so the other order could make it report a
    // failure.
    f.view.onCall = [&](const std::string& call) {
        if (call != "already running") return;
        f.placeProductProgram();
        installer.release();
    };
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    // The runs take place inside the test process, so the installer is a child of the test and has
    // to be collected here.
    reap(record->pid);
    EXPECT_EQ(f.events.count("Download", "5.ProgramInstall"), 1) << "a second installer started";
    EXPECT_THAT(f.view.steps(), testing::Contains("already running"));
    EXPECT_EQ(f.view.calls().back(), "start button -");
    EXPECT_FALSE(fs::exists(f.package()));
    EXPECT_TRUE(log.has(" The installer started earlier has finished in " + f.input.installDir));
}

TEST_F(InstallRunTest, ASuccessRemovesThePackageItsResumeFileAndTheLocksRecord) {
    f.downloadRecordingProgram();
    // Copied before the member is replaced, so the wrapper below can call the fixture's own
    // download.
    const auto download = f.services.download;
    f.services.download = [&download](const std::string& address, const std::string& package,
                                      const AnnouncedPackage& announced,
                                      IProgressReceiver& progress,
                                      platform::PackageDigests& digests) {
        const auto result = download(address, package, announced, progress, digests);
        // Written after the download returns, so that a resume file is certainly there when the
        // installation succeeds and its removal means something.
        std::ofstream(package + ".xml") << "<TaskInfo/>";
        return result;
    };
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_FALSE(fs::exists(f.package()));
    EXPECT_FALSE(fs::exists(f.package().string() + ".xml"));
    // The lock file stays and just loses its text. Deleting it could let two processes each hold a
    // lock on a different file of the same name.
    EXPECT_TRUE(fs::exists(f.lockFile()));
    EXPECT_EQ(testsupport::fileText(f.lockFile()), "");
}

// Every Setup of the user finds the lock in the user's lock folder, whatever
// work folder its environment gave it.
TEST_F(InstallRunTest, TheInstallerLockLiesInTheUsersLockFolder) {
    f.downloadRecordingProgram();
    // Set apart from the work folder, so the two checks below can tell which of the two places the
    // run used for its lock.
    f.services.lockFolder = f.dir / "locks";
    fs::create_directories(f.services.lockFolder);
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_TRUE(fs::exists(f.services.lockFolder / f.lockFile().filename()));
    EXPECT_FALSE(fs::exists(f.lockFile()));
}

// Another process (a Setup killed during its installer leaves only the
// installer) holds the lock: the run neither downloads into the package in
// use nor starts an installer; it waits, then reads the end from the folder
// the lock recorded.
TEST(InstallRunAdoption, AnInstallerStartedEarlierIsWaitedForAndJudgedByItsFolder) {
    // Both rows start from the same held lock. They differ in whether the product's program is in
    // the recorded folder when the lock is let go, and that alone decides the end and whether the
    // package is kept.
    const struct {
        const char* what;
        bool programInstalled;
        InstallRun::End end;
        const char* lastStep;
        bool packageKept;
    } cases[] = {
        {"program in place", true, InstallRun::End::Installed, "start button -", false},
        {"no program", false, InstallRun::End::InstallerFailed, "end", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        f.downloadRecordingProgram();
        // Polls at short intervals, so the run soon notices that the lock has been let go.
        f.services.installerStepWait = std::chrono::milliseconds(5);
        fs::create_directories(f.workFolder());
        std::ofstream(f.package(), std::ios::binary) << "the earlier Setup's package";
        // The test plays the other process. Its own open of the file keeps the run out, even
        // though both live in one process.
        auto held = install::InstallerLock::open(f.lockFile());
        ASSERT_TRUE(held && held->tryLock());
        const std::string earlierDir = (f.dir / "earlier").string();
        // The pid is made up and belongs to no child of the test. The folder differs from
        // f.input.installDir, so a run that judged by its own folder would not find the program.
        ASSERT_TRUE(held->write({4242, earlierDir}));
        f.view.onCall = [&](const std::string& call) {
            if (call != "already running") return;
            if (c.programInstalled) {
                fs::create_directories(earlierDir);
                std::ofstream(fs::path(earlierDir) / f.product->Process_name) << "program";
            }
            // Gives up the lock and so ends the run's wait. It has to come after the program is
            // written, or the run could look into the folder too early.
            held.reset();
        };
        EXPECT_EQ(f.run(), c.end);
        EXPECT_EQ(f.events.count("Download", "5.ProgramInstall"), 0);
        EXPECT_TRUE(f.downloadCalls.empty()) << "the package in use was downloaded into";
        EXPECT_TRUE(f.record().empty()) << "an installer was started";
        EXPECT_EQ(f.view.calls().back(), c.lastStep);
        EXPECT_EQ(fs::exists(f.package()), c.packageKept);
        if (!c.programInstalled) {
            // The run did not start this installer and has no exit status for it, so the event
            // says "exitunknown" where its own installer would give a number.
            EXPECT_THAT(f.eventTexts(),
                        testing::Contains("DownloaderInfo|InstallFailed|exitunknown"));
            EXPECT_THAT(f.view.steps(), testing::Contains("box 12"));
        }
    }
}

// The installer a killed Setup left behind keeps the lock through its
// descriptor 3 alone; a new run waits for it, and asks as it would of its
// own installer when the wait runs long.
TEST_F(InstallRunTest, AnOrphanedInstallerKeepsTheLockAfterItsSetupIsGone) {
    f.downloadRecordingProgram();
    f.askSoonAboutTheInstaller();
    fs::create_directories(f.workFolder());
    // The copy has another name than the package, so its record lies beside the copy. f.record()
    // therefore stays empty unless the run starts an installer of its own.
    const fs::path orphanProgram = f.dir / "orphan";
    fs::copy_file(QH_RECORDING_PROGRAM, orphanProgram);
    HeldInstaller installer(f.dir / "release");
    // Declared outside the block, because the process has to be asked about after the lock object
    // of the first Setup is gone.
    std::optional<platform::ChildProcess> orphan;
    {
        // The killed Setup: it locked, recorded and started; its own
        // descriptor closed with it.
        auto setup = install::InstallerLock::open(f.lockFile());
        ASSERT_TRUE(setup && setup->tryLock());
        // No pid exists yet, so the record starts with 0 and is written again once the installer
        // runs. The folder is on record from before the start, which is what a later run needs to
        // judge the result.
        ASSERT_TRUE(setup->write({0, f.input.installDir}));
        int error = 0;
        // The child receives the lock's descriptor. The lock belongs to the open file that both
        // share, so it outlives the closing of this side at the end of the block.
        orphan = install::startInstaller(orphanProgram, {}, setup->descriptor(), error);
        ASSERT_TRUE(orphan) << error;
        ASSERT_TRUE(setup->write({orphan->pid(), f.input.installDir}));
    }
    f.view.boxAnswer = install::BoxAnswer::Yes;
    // As in the retry test, the program is placed before the release. Doing it when box 6 appears
    // also proves that the run was still waiting at that moment.
    f.view.onCall = [&](const std::string& call) {
        if (call != "box 6") return;
        f.placeProductProgram();
        installer.release();
    };
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    // A wait of zero seconds just asks. The installer must already have ended when run() returned;
    // if it had not, the run took the lock for free while the orphan still held it.
    EXPECT_TRUE(orphan->waitFor(std::chrono::seconds(0)).has_value()) << "the lock was free early";
    EXPECT_TRUE(f.record().empty()) << "a second installer was started";
    EXPECT_THAT(f.view.steps(), testing::IsSupersetOf({"already running", "box 6"}));
}

TEST_F(InstallRunTest, AnInstallerThatFailsIsNotReportedAsInstalled) {
    f.downloadRecordingProgram();
    // The 3 given here travels through the environment to the process's exit status and comes back
    // as "exit3" in the event and the log.
    InstallerEnvironment failing(3, 0);
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerFailed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|exit3"));
    EXPECT_EQ(f.events.count("DownloaderInfo00", "InstallFinish001"), 0);
    const auto steps = f.view.steps();
    // Box 12 comes after the failure page, and "end" comes last, so the run is not over while the
    // box still waits for its answer.
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("timer off", "failure install_page/retry_btn", "box 12", "end"));
    // The package is valid: it stays for "Try again".
    EXPECT_TRUE(fs::exists(f.package()));
    EXPECT_TRUE(log.has(" Installer ended with exit3"));
}

// The demo product's own installer on a disk too small for the product: it
// fails, and the box says why where only its log did.
TEST_F(InstallRunTest, AnInstallerThatRanOutOfSpaceSaysSoOnItsBox) {
    // A file system limited to the given size is mounted on the install folder alone, so the
    // download and the installer's log still have room and just the installation fails.
    const testsupport::SmallDisk disk(f.dir / "install", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // The recording program would not fill a disk, so the package becomes the real demo installer.
    f.packageBytes = testsupport::fileText(QH_DEMO_INSTALLER);
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerFailed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|exit1"));
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("timer off", "failure install_page/retry_btn",
                            "box 12: no space in " + f.input.installDir, "end"));
    EXPECT_TRUE(log.has(" Not enough free space in " + f.input.installDir));
    // The installer's own log says the same.
    const fs::path installerLog =
        fs::canonical(f.dir / "tmp") / "Quornhaven Oskra_Setup_20221003141502.log";
    // The expected text is taken from the system for ENOSPC, so the test does not depend on one
    // wording of the message.
    EXPECT_THAT(testsupport::fileText(installerLog),
                HasSubstr(std::system_category().message(ENOSPC)));
}

// A full disk is no network fault: another attempt would only fill it
// again, so the run ends at once with the folder on the box.
TEST_F(InstallRunTest, AFullWorkFolderEndsTheRunAtOnceWithTheSpaceBox) {
    // As with short answers, a second result that would succeed stands ready, and the single call
    // shows that it was not used.
    f.downloadResults = {DownloadResult::NoSpace, DownloadResult::Complete};
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::DownloadFailed);
    EXPECT_EQ(f.downloadCalls.size(), 1u);
    EXPECT_EQ(f.events.count("Download", "3.Downloading..."), 1);
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|DownloaderFailed|-6"));
    // Box 11 names the work folder, because this is where the download ran out of space; the
    // installer's own shortage shows box 12 with the install folder.
    EXPECT_THAT(f.view.steps(),
                ElementsAre("timer on", "box 11: no space in " + f.workFolder().string(),
                            "failure install_page/retry_btn", "end", "timer off"));
    EXPECT_TRUE(log.has(" Download failed: not enough free space in " + f.workFolder().string()));
}

// A start that fails is a failure of its own: its cause in the log, the
// event and the box, and the verified package kept for "Try again".
TEST_F(InstallRunTest, AnInstallerThatCannotStartFailsAtOnceWithItsCause) {
    // These bytes have no executable format the kernel knows, so exec fails with ENOEXEC. The
    // signature check is scripted and still passes, which is how such a package gets as far as
    // being started.
    f.packageBytes = "not a program at all";
    f.view.boxAnswer = install::BoxAnswer::Yes;
    testsupport::LogLines log;
    EXPECT_EQ(f.run(), InstallRun::End::InstallerFailed);
    // Taken from the constant, so the log line, the event "spawn" and the box are all compared
    // with the same number on whatever platform runs the test.
    const std::string error = std::to_string(ENOEXEC);
    EXPECT_TRUE(log.has(" Installer could not start: " + error + " (" +
                        std::system_category().message(ENOEXEC) + ")"));
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|spawn" + error));
    const auto steps = f.view.steps();
    EXPECT_THAT(std::vector(steps.end() - 4, steps.end()),
                ElementsAre("timer off", "failure install_page/retry_btn",
                            "box 12: start error " + error, "end"));
    EXPECT_TRUE(fs::exists(f.package()));
    // The retry needs the same bytes, so the content is compared as well as the presence of the
    // file.
    EXPECT_EQ(testsupport::fileText(f.package()), f.packageBytes);
    // The lock is free again for the retry.
    auto lock = install::InstallerLock::open(f.lockFile());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->tryLock());
}

// The user's answer to the box decides whether a package that failed its
// check stays: it goes with "Confirm" or the box's close button (with its
// resume file), never when the window manager closed the box. A verified
// package stays whatever the answer: its installer may still be running.
TEST(InstallRunBoxes, OnlyAPackageThatFailedItsCheckIsGivenUp) {
    using install::BoxAnswer;
    // Makes the package fail its check while its content would run, so the refusal comes from the
    // signature alone.
    const auto badSignature = [](RunFixture& f) {
        f.downloadRecordingProgram();
        f.signaturePasses = false;
    };
    // The signature check is left to pass: this package counts as verified but cannot be started.
    const auto notAProgram = [](RunFixture& f) { f.packageBytes = "not a program at all"; };
    // Arranges a package that runs. The failure itself comes from the row's exit code of 3.
    const auto failingInstaller = [](RunFixture& f) { f.downloadRecordingProgram(); };
    // The first three rows differ in the answer alone, so they show what the answer decides. The
    // last three have a verified package and keep it for the same answers that remove a rejected
    // one.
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
        {"installer never started, OK", notAProgram, 0, BoxAnswer::Yes,
         InstallRun::End::InstallerFailed, false},
        {"installer never started, close button", notAProgram, 0, BoxAnswer::CloseButton,
         InstallRun::End::InstallerFailed, false},
        {"installer failed, OK", failingInstaller, 3, BoxAnswer::Yes,
         InstallRun::End::InstallerFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFixture f;
        c.arrange(f);
        f.view.boxAnswer = c.answer;
        const auto download = f.services.download;
        // The lambda holds the copy by reference. That is sound because run() is called within the
        // same round of the loop, while the copy still exists.
        f.services.download = [&download](const std::string& address, const std::string& package,
                                          const AnnouncedPackage& announced,
                                          IProgressReceiver& progress,
                                          platform::PackageDigests& digests) {
            const auto result = download(address, package, announced, progress, digests);
            // Puts a resume file beside the package before the box appears, so the test can check
            // that both files stay or go together.
            std::ofstream(package + ".xml") << "<TaskInfo/>";
            return result;
        };
        // Made for each row, including those where no installer gets started, so a code from one
        // row cannot reach the next.
        InstallerEnvironment installer(c.exitCode, 0);
        EXPECT_EQ(f.run(), c.end);
        EXPECT_EQ(fs::exists(f.package()), !c.removed);
        EXPECT_EQ(fs::exists(f.package().string() + ".xml"), !c.removed);
    }
}

TEST_F(InstallRunTest, ARetryRunCarriesItsLabelAndTheShortcutHintChoice) {
    f.downloadRecordingProgram();
    f.input.retry = true;
    // The choice shows in the last call of the view: 0 gives "start - hint" and 7 below gives
    // "start - -", while the fixture's own value gives "start button -" in the other tests.
    f.input.needStart = 0;
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|3.Downloading...|Retry"));
    EXPECT_THAT(f.eventTexts(), testing::Contains("Download|6.ProgramFinsh|Retry"));
    EXPECT_EQ(f.view.calls().back(), "start - hint");
    // The second run uses the same fixture, which works because the first one finished and let its
    // lock go. Clearing the view keeps the first run's calls out.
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
    // The time was spent in the package check, so the installation time counts from before that
    // check and not from the start of the installer.
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo00|InstalllProgramTime|0.1"));
    EXPECT_TRUE(log.has(" Install Totally Take 0.1 minutes And Send To Server"));
}

TEST_F(InstallRunTest, AStaleMarkerBesideThePackageClearsItBeforeTheDownload) {
    fs::create_directories(f.workFolder());
    std::ofstream(f.package()) << "an older build";
    std::ofstream(f.package().string() + ".xml") << "<TaskInfo/>";
    // The marker holds a version, a separator and an MD5. The MD5 is the announced one, so the old
    // version is what makes the marker stale.
    std::ofstream(f.package().string() + ".db") << "0.9.0.0###" << f.product->Md5;
    bool oldFilesGone = false;
    // Replaces the download completely instead of wrapping it. It looks at the folder at the
    // moment the download is asked for, when the cleaning must be done, and the failure then ends
    // the run without an installer.
    f.services.download = [&](const std::string&, const std::string& package,
                              const AnnouncedPackage&, IProgressReceiver&,
                              platform::PackageDigests&) {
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
    // The parent key is created first, so that the run finds the place where the product's own
    // entry belongs.
    ASSERT_TRUE(f.services.machineStore().createKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_EQ(f.run(), InstallRun::End::Installed);
    // Two codes for one language: the installer's switch takes "jp", while the value read from the
    // store below is "ja". They must not be merged into one.
    EXPECT_THAT(f.record(), testing::Contains("arg /LANG=jp"));
    // The key follows the naming of Inno Setup, which puts _is1 after the application's id for its
    // uninstall entry.
    const auto key = f.services.machineStore().openKey(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Quornhaven Oskra}_is1");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("Inno Setup: Language"), "ja");
}

TEST_F(InstallRunTest, AnInstallerKilledByASignalFailsWithItsShellStatus) {
    f.downloadRecordingProgram();
    setenv("QH_TEST_SIGNAL", "9", 1);
    const InstallRun::End end = f.run();
    // Cleared before the checks, so the signal cannot reach an installer started by a later test.
    unsetenv("QH_TEST_SIGNAL");
    EXPECT_EQ(end, InstallRun::End::InstallerFailed);
    // Shells report a process killed by a signal as 128 plus the signal's number, so signal 9
    // becomes 137.
    EXPECT_THAT(f.eventTexts(), testing::Contains("DownloaderInfo|InstallFailed|exit137"));
}

TEST(DownloadTimeBucket, CountsWholeSecondsInTens) {
    // A bucket includes its upper end, so the rows sit on both sides of a border: 20 still belongs
    // to [11~20s] and 21 opens [21~30s]. Zero has a bucket of its own without brackets.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {0, "0s"},        {1, "[1~10s]"},   {10, "[1~10s]"},    {11, "[11~20s]"},
        {20, "[11~20s]"}, {21, "[21~30s]"}, {100, "[91~100s]"}, {101, "[101~110s]"},
    };
    for (const auto& [seconds, bucket] : cases) {
        // The seconds are added to the message, because a failure would otherwise not say which
        // row it came from.
        EXPECT_EQ(install::downloadTimeBucket(seconds), bucket) << seconds;
    }
}

}  // namespace
