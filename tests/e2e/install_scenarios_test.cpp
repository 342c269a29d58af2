// Whole runs as a user makes them, on an X display with real clicks, against
// the demo services serving the signed demo package: a fresh install up to
// the started product, a tampered package, an installer that fails, and a
// product that is already running.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "e2e/scenario.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "support/noexec_mount.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Quornhaven Oskra}_is1";
const std::string kDesktopEntry = "quornhaven-oskra.desktop";

// The parent of a process, from the field after its name in /proc/<pid>/stat.
pid_t parentOf(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// Installers running now. A sanitized installer's leak check at its exit
// clones a tracer that runs the same program: a child of the installer, not
// a second one.
std::size_t installersRunning(const std::string& installer) {
    const std::vector<pid_t> pids = platform::findProcessesByName(installer);
    return static_cast<std::size_t>(std::count_if(pids.begin(), pids.end(), [&pids](pid_t pid) {
        return std::find(pids.begin(), pids.end(), parentOf(pid)) == pids.end();
    }));
}

TEST_F(Scenario, AFreshInstallEndsWithTheProductStartedThroughTheWaitingWindow) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(startSetup());
    user->shot("welcome");
    // Started as "Setup", named as its menu entry; one size the window manager keeps.
    EXPECT_EQ(desktop.property(user->mainWindow(), "WM_CLASS"),
              "WM_CLASS(STRING) = \"quornhaven-setup\", \"quornhaven-setup\"");
    const auto sizeHints = desktop.property(user->mainWindow(), "WM_NORMAL_HINTS");
    ASSERT_TRUE(sizeHints);
    EXPECT_THAT(*sizeHints, HasSubstr("program specified minimum size: 650 by 360"));
    EXPECT_THAT(*sizeHints, HasSubstr("program specified maximum size: 650 by 360"));

    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(runToTheFinishedPage());

    // The product, its uninstall key and its menu entry, as the installer left them.
    const fs::path program = productFolder() / kProductProgram;
    struct stat info {};
    ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    const auto store = platform::Registry::forRoot(platform::RegistryRoot::Machine,
                                                   user->registryFolder().string());
    const auto key = store.openKey(kUninstallKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("DisplayName"), "Quornhaven Oskra");
    EXPECT_EQ(key->readString("DisplayVersion"), "1.0.0.0");
    EXPECT_EQ(key->readString("InstallLocation"), productFolder().string());
    EXPECT_EQ(key->readString("Inno Setup: Language"), "en");
    EXPECT_THAT(fileText(user->applicationsFolder() / kDesktopEntry), HasSubstr(program.string()));
    // The installer got the switches.
    ASSERT_FALSE(user->installerLog().empty());
    const std::string installerLog = fileText(user->installerLog());
    for (const std::string& part : std::vector<std::string>{
             "/VERYSILENT", "/SP-", "/NORESTART", "/DIR=" + productFolder().string() + "/",
             "/LANG=en", "/LOG=" + user->installerLog().string()}) {
        EXPECT_THAT(installerLog, HasSubstr(part));
    }
    // Installed: the package and its resume file are not kept.
    EXPECT_FALSE(fs::exists(user->workPackage()));
    EXPECT_FALSE(fs::exists(user->resumeFile()));

    // Start: the waiting window, then the product in its folder; Setup ends.
    ASSERT_TRUE(user->pressStart());
    const auto waiting = user->waitForWaitingWindow(kStepLimit);
    ASSERT_TRUE(waiting) << "no waiting window";
    user->shot("waiting-window", *waiting);
    const std::vector<pid_t> product = waitForProduct();
    ASSERT_EQ(product.size(), 1u) << "the product did not start";
    const auto productWindow = desktop.findWindow(
        {"--pid", std::to_string(product[0]), "--name", "^Quornhaven Oskra$"}, kStepLimit);
    ASSERT_TRUE(productWindow) << "the product shows no window";
    user->shot("product", *productWindow);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(product[0]) + "/cwd"), productFolder());
    EXPECT_EQ(user->process().wait(kRunLimit), 0);

    EXPECT_THAT(
        eventsAmong(site->events(),
                    {"Download|1.Launch", "Download|2.DownStart", "Download|3.Downloading...",
                     "Download|4.DownFinsh", "Download|5.ProgramInstall", "Download|6.ProgramFinsh",
                     "Download|7.ProgramLaunch", "Download|9.StartWindow", "CrashRate|Close"}),
        ElementsAre("Download|1.Launch", "Download|2.DownStart", "Download|3.Downloading...",
                    "Download|4.DownFinsh", "Download|5.ProgramInstall", "Download|6.ProgramFinsh",
                    "Download|7.ProgramLaunch", "Download|9.StartWindow", "CrashRate|Close"));
}

// A hardened system's temp folder lets no program run: the package goes to
// the user's cache folder instead, and the product installs from there.
TEST_F(Scenario, ANoexecTempFolderLeavesThePackageToTheCacheFolder) {
    testsupport::TempDir hardened;
    const testsupport::NoexecMount noexec(hardened.path() / "tmp");
    if (!noexec.mounted()) GTEST_SKIP() << "mounting a noexec tmpfs needs root";
    addSetupEnvironment({{"TMPDIR", (hardened.path() / "tmp").string()}});
    ASSERT_TRUE(serve());
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(runToTheFinishedPage());

    EXPECT_TRUE(fs::exists(productFolder() / kProductProgram));
    const fs::path workFolder =
        fs::weakly_canonical(user->homeFolder() / ".cache/quornhaven/tmp/Brevantio_oskra");
    const std::string log = fileText(workFolder / "Brevantio_oskra1.0.0.0.exe.log");
    EXPECT_THAT(log, HasSubstr("(programs cannot run there)"));
    EXPECT_THAT(log, HasSubstr(" Work folder: " + workFolder.string()));
    EXPECT_FALSE(fs::exists(workFolder / "Brevantio_oskra1.0.0.0.exe")) << "kept after success";
    EXPECT_FALSE(fs::exists(hardened.path() / "tmp/Brevantio_oskra/Brevantio_oskra1.0.0.0.exe"));
}

// Setup killed while its installer runs: the installer goes on, and the next
// Setup waits for it instead of starting a second one into the same folder,
// then finishes with its result.
TEST_F(Scenario, ASetupKilledDuringTheInstallerLeavesItToTheNextSetup) {
    const std::string installer = "Brevantio_oskra1.0.0.0.exe";
    addSetupEnvironment({{"QH_DEMO_INSTALL_SECONDS", "12"}});
    ASSERT_TRUE(serve());
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(site->waitForEvent("5.ProgramInstall", kRunLimit));
    std::this_thread::sleep_for(1s);
    user->process().signal(SIGKILL);
    user->process().wait(kStepLimit);
    ASSERT_EQ(installersRunning(installer), 1u) << "the installer went too";

    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    std::size_t mostInstallers = 0;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < deadline &&
           !site->waitForEvent("6.ProgramFinsh", 200ms)) {
        mostInstallers = std::max(mostInstallers, installersRunning(installer));
    }
    ASSERT_TRUE(site->waitForEvent("6.ProgramFinsh", 0ms)) << "the second Setup never finished";
    user->shot("finished-page");
    EXPECT_EQ(mostInstallers, 1u);
    EXPECT_THAT(eventsAmong(site->events(), {"Download|5.ProgramInstall"}),
                ElementsAre("Download|5.ProgramInstall"));
    EXPECT_THAT(fileText(user->setupLog()),
                HasSubstr(" An installer of this product started earlier is still running"));
    EXPECT_TRUE(fs::exists(productFolder() / kProductProgram));
    EXPECT_FALSE(fs::exists(user->workPackage())) << "kept after success";
}

TEST_F(Scenario, ATamperedPackageIsReportedNeverRunAndRemoved) {
    ASSERT_TRUE(serve());
    site->tamperServedPackage(site->package().size() / 2);
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));

    const auto box = user->waitForBox(kRunLimit);
    ASSERT_TRUE(box) << "no verification box";
    user->shot("verification-box");
    EXPECT_TRUE(site->reported("pid=135&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"));
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxOnlyButton));
    std::this_thread::sleep_for(1s);
    user->shot("failure-page");

    ASSERT_TRUE(site->waitForEvent("8.DownFail", kStepLimit));
    EXPECT_FALSE(fs::exists(user->workPackage()));
    EXPECT_FALSE(fs::exists(user->resumeFile()));
    EXPECT_TRUE(user->installerLog().empty()) << "the installer ran";
    EXPECT_FALSE(fs::exists(productFolder() / kProductProgram));
    EXPECT_THAT(eventsAmong(site->events(), {"Download|5.ProgramInstall", "Download|8.DownFail"}),
                ElementsAre("Download|8.DownFail"));
    EXPECT_TRUE(user->process().running()) << "Setup stays for Try again";
}

TEST_F(Scenario, AFailingInstallerShowsItsBoxAndTheFailurePage) {
    ASSERT_TRUE(serve());
    // A folder where the installer must put the program: it cannot, and says so.
    fs::create_directories(productFolder() / kProductProgram / "in-the-way");
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));

    const auto box = user->waitForBox(kRunLimit);
    ASSERT_TRUE(box) << "no installer-failure box";
    user->shot("installer-failure-box");
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxOnlyButton));
    std::this_thread::sleep_for(1s);
    user->shot("failure-page");

    ASSERT_TRUE(site->waitForEvent("8.DownFail", kStepLimit));
    EXPECT_THAT(
        eventsAmong(site->events(), {"Download|5.ProgramInstall", "DownloaderInfo|InstallFailed",
                                     "Download|6.ProgramFinsh", "Download|8.DownFail"}),
        ElementsAre("Download|5.ProgramInstall", "DownloaderInfo|InstallFailed",
                    "Download|8.DownFail"));
    ASSERT_FALSE(user->installerLog().empty());
    EXPECT_THAT(fileText(user->installerLog()), HasSubstr(kProductProgram));
    // The package verified; it stays for Try again.
    EXPECT_EQ(fileText(user->workPackage()), site->package());
}

TEST_F(Scenario, AProductAlreadyRunningStopsTheInstallWithItsBox) {
    ASSERT_TRUE(serve());
    // Without a bus address of its own the product's toolkit would autolaunch
    // a session bus that outlives the test.
    testsupport::ProgramProcess running(QH_DEMO_PRODUCT, {},
                                        {{"DISPLAY", desktop.display()},
                                         {"QT_QPA_PLATFORM", "xcb"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}},
                                        {});
    const auto productWindow =
        desktop.findWindow({"--pid", std::to_string(running.pid())}, kStepLimit);
    ASSERT_TRUE(productWindow);
    // Out of the way of Setup's window, which opens in the middle of the screen.
    ASSERT_TRUE(desktop.move(*productWindow, {0, 0}));
    ASSERT_TRUE(startSetup());
    const std::size_t before = site->requestCount();
    ASSERT_TRUE(user->installInto(installFolder()));

    const auto box = user->waitForBox(kStepLimit);
    ASSERT_TRUE(box) << "no box for the running product";
    user->shot("product-running-box");
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxOnlyButton));

    // No run: nothing downloaded, no folder made, the settings page stays.
    EXPECT_TRUE(site->packageRanges(before).empty());
    EXPECT_THAT(eventsAmong(site->events(), {"DownloaderInfo|BeginDownload001"}),
                testing::IsEmpty());
    EXPECT_FALSE(fs::exists(productFolder()));
    EXPECT_TRUE(user->process().running());
    EXPECT_TRUE(running.running());
}

}  // namespace
}  // namespace e2e
