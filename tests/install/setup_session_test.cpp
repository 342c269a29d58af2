// A Setup session: its start from the skin's labels or the configuration
// service, the paths it hands out, the checks before a run, runs started
// and joined, the retry state, the advice link and the product's start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "config/config_test_support.h"
#include "session_test_support.h"
#include "support/file_text.h"
#include "support/log_lines.h"
#include "support/own_program.h"
#include "support/product_answer.h"

namespace {

namespace fs = std::filesystem;
using install::InstallRun;
using install::RunCheck;
using installtest::SessionFixture;
using testing::Contains;
using testing::ElementsAre;

TEST(SetupSessionStart, WithoutTheServiceTheSkinLabelsMakeTheRecordAndTheLogGoesBesideIt) {
    SessionFixture f;
    // Must be listening before open(), which writes the lines checked below.
    testsupport::LogLines log;
    const install::SetupSession& session = f.open();

    EXPECT_EQ(session.downloaderId(), 135);
    EXPECT_EQ(session.product().source, ConfigSource::File);
    EXPECT_EQ(session.product().state, ConfigState::Loaded);
    EXPECT_EQ(session.product().downloadUrls.size(), 2u);
    const auto tmp = fs::canonical(f.runs.dir / "tmp");
    EXPECT_EQ(session.downloadFolder(), (tmp / "Brevantio_oskra").string());
    EXPECT_EQ(session.productFolderName(), "Quornhaven Oskra");
    EXPECT_EQ(session.logFile(),
              (tmp / "Brevantio_oskra" / "Brevantio_oskra1.0.0.0.exe.log").string());
    EXPECT_EQ(session.defaultInstallRoot(), f.runs.services.folders.programFiles() / "Quornhaven");

    // The three start lines, then the record, in this order, also in the file.
    const auto lines = log.lines();
    // Gives the index of the first line with that start, or -1. The version line is checked to
    // exist first, since a missing one would be -1 and a screen line at 0 would still pass as its
    // successor.
    const auto position = [&lines](const std::string& start) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(start, 0) == 0;
        });
        return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
    };
    const int version = position(" Downloader version: ");
    const int screen = position(" Screen: 1920*1080, 1");
    const int request = position(
        " Request For Product Config -- [Downloader Id]: 135 [Site Id]: 124 [Language Id]: 1033");
    const int source = position(" Configure Load From File! ");
    EXPECT_GE(version, 0);
    EXPECT_EQ(screen, version + 1);
    EXPECT_EQ(request, screen + 1);
    EXPECT_EQ(source, request + 1);
    // The file is named after the product record, so finding the line about loading that record in
    // it shows that what was logged around that moment is kept in the file too.
    const std::string written = testsupport::fileText(session.logFile());
    EXPECT_NE(written.find(" Configure Load From File! "), std::string::npos);
    EXPECT_NE(written.find("--[Thread]("), std::string::npos);
    EXPECT_NE(written.find(" [Remote Path]: http://download.quornhaven.com/Brevantio_oskra.exe"),
              std::string::npos);

    ASSERT_TRUE(f.productInfo);
    EXPECT_EQ(f.productInfo->siteId, 124);
    EXPECT_EQ(f.productInfo->name, "Quornhaven Oskra");
    EXPECT_EQ(f.productInfo->url, "http://download.quornhaven.com/Brevantio_oskra.exe");
}

TEST(SetupSessionStart, SendsTheStartEventsAndTheMachineFactsOncePerMachine) {
    SessionFixture f;
    f.open();
    EXPECT_THAT(f.runs.eventTexts(),
                ElementsAre("CrashRate|Start|", testing::StartsWith("PC|SysOS|"),
                            "PC|SysLanguage|English_United States",
                            "PC|SysScreenResolution|1920*1080", "Download|1.Launch|"));
    // A second session over the same machine store: the mark left by the first keeps the three PC
    // events back, while the two start events are sent again.
    f.runs.events.clear();
    f.open();
    EXPECT_THAT(f.runs.eventTexts(), ElementsAre("CrashRate|Start|", "Download|1.Launch|"));
}

TEST(SetupSessionStart, TheServicesAnswerWinsOverTheSkinLabels) {
    SessionFixture f;
    // The file and its folder take "Other_name" from the download address, the product folder
    // takes "Other" from the product's name, so the checks tell the two sources apart.
    f.configAnswer =
        "<answer><Download_url>https://example.test/pkg/Other_name.exe</Download_url>"
        "<Software_name>Other</Software_name><Software_version>2.0</Software_version>"
        "<Extra_download_url>https://example.test/x.exe</Extra_download_url></answer>";
    testsupport::LogLines log;
    const auto& session = f.open();
    EXPECT_EQ(session.product().source, ConfigSource::Xml);
    EXPECT_TRUE(log.has(" Configure Load From XML! "));
    EXPECT_EQ(session.productFolderName(), "Other");
    EXPECT_TRUE(session.logFile().ends_with("/Other_name/Other_name2.0.exe.log"))
        << session.logFile();
}

TEST(SetupSessionStart, HostileProductNamesStayInsideTheirFolder) {
    SessionFixture f;
    f.configAnswer =
        "<a><Download_url>http://x.test/..\\..\\evil.exe</Download_url>"
        "<Software_name>../../etc</Software_name><Software_version>/../../x</Software_version>"
        "<Extra_download_url>http://x.test/y.exe</Extra_download_url></a>";
    const auto& session = f.open();
    const fs::path log(session.logFile());
    ASSERT_FALSE(log.empty());
    // Going up twice from the file must land exactly on the temporary folder. A name that kept one
    // of its separators would add a level, and a kept ".." would leave the folder.
    EXPECT_EQ(log.parent_path().parent_path(), fs::canonical(f.runs.dir / "tmp"));
    EXPECT_EQ(session.productFolderName().find('/'), std::string::npos);
    EXPECT_EQ(fs::path(session.packagePath()).parent_path().parent_path(),
              fs::canonical(f.runs.dir / "tmp"));
}

// Nothing on the desktop: it is where a package that is no installer goes.
bool desktopUntouched(const SessionFixture& f) {
    const fs::path desktop = f.runs.services.folders.desktop();
    return !fs::exists(desktop) || fs::is_empty(desktop);
}

// A portal's XHTML page or an answer without the product's name or address
// is no configuration: the skin's record is used, as when the service is down.
TEST(SetupSessionStart, AnswersThatNameNoProductGiveWayToTheSkinsRecord) {
    for (const std::string& answer : configtest::answersNamingNoProduct()) {
        SCOPED_TRACE(answer);
        // A fresh fixture per answer, so folders and stores of one answer cannot satisfy the
        // checks of the next.
        SessionFixture f;
        f.configAnswer = answer;
        const auto& session = f.open();
        EXPECT_EQ(session.product().source, ConfigSource::File);
        EXPECT_EQ(session.productFolderName(), "Quornhaven Oskra");
        EXPECT_EQ(session.logFile(), (fs::canonical(f.runs.dir / "tmp") / "Brevantio_oskra" /
                                      "Brevantio_oskra1.0.0.0.exe.log")
                                         .string());
        EXPECT_TRUE(desktopUntouched(f));
    }
}

// A record that names no product, here a skin whose labels are empty with
// the service down: no log file, no package path, a run that ends with a
// box before any download, and no file named after nothing anywhere.
TEST(SetupSessionStart, ARecordThatNamesNoProductNamesNoFile) {
    // Name and address missing together, then one at a time, since either is enough to leave the
    // product unnamed. The extra address is emptied in all three rows, which makes the package no
    // installer; that kind goes to the desktop, hence the check there.
    const std::map<std::string, std::string> emptied[] = {
        {{"Software_name", ""}, {"Download_url", ""}, {"Extra_download_url", ""}},
        {{"Software_name", ""}, {"Extra_download_url", ""}},
        {{"Download_url", ""}, {"Extra_download_url", ""}},
    };
    for (const auto& labels : emptied) {
        SCOPED_TRACE(testing::PrintToString(labels));
        SessionFixture f;
        f.labelEdits = labels;
        auto& session = f.open();
        // The labels were read, so the state says Loaded; callers cannot tell from the state that
        // there is no product.
        EXPECT_EQ(session.product().state, ConfigState::Loaded);
        EXPECT_EQ(session.logFile(), "");
        EXPECT_EQ(session.downloadFolder(), "");
        EXPECT_EQ(session.packagePath(), "");

        session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
        EXPECT_EQ(session.joinRun(), InstallRun::End::DownloadFailed);
        EXPECT_TRUE(f.runs.downloadCalls.empty());
        EXPECT_TRUE(desktopUntouched(f));
        // A file name built from empty parts would be its ending alone, so a name starting with
        // ".exe" or ".apk" anywhere below the fixture's folder gives such a file away.
        for (const auto& entry : fs::recursive_directory_iterator(f.runs.dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with(".apk") || name.starts_with(".exe")) << entry.path();
        }
    }
}

// The folder a refused one gives way to.
fs::path cacheFolder(const SessionFixture& f) {
    return f.runs.dir / "home" / ".cache" / "quornhaven" / "tmp" / "Brevantio_oskra";
}

void makeOpen(const fs::path& folder) {
    // The mode given at creation is narrowed by the umask, so the permissions are set explicitly
    // afterwards to be writable by others under whatever umask the test runs.
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SetupSessionStart, ARefusedFolderGivesWayAndTheLogAndTheRunShareTheNewOne) {
    SessionFixture f;
    // A folder that another user could write is refused, and left alone.
    const fs::path shared = f.runs.dir / "tmp" / "Brevantio_oskra";
    // The session chooses its folder while opening, so the shared one has to be there first.
    makeOpen(shared);
    auto& session = f.open();
    // An optional compared with a path is unequal when empty, so this also fails when no folder
    // was chosen.
    ASSERT_EQ(session.workFolder(), cacheFolder(f));
    EXPECT_EQ(session.downloadFolder(), cacheFolder(f).string());
    EXPECT_EQ(session.logFile(), (cacheFolder(f) / "Brevantio_oskra1.0.0.0.exe.log").string());
    EXPECT_TRUE(fs::is_empty(shared));
    const std::string log = testsupport::fileText(session.logFile());
    EXPECT_TRUE(contains(
        log, " Work folder refused: " + fs::canonical(shared).string() + " (others can write it)"))
        << log;
    EXPECT_TRUE(contains(log, " Work folder: " + cacheFolder(f).string()));

    session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
    session.joinRun();
    ASSERT_EQ(f.runs.downloadCalls.size(), 1u);
    // The download must receive the path the session reports, or the package it shows would not be
    // the file the run wrote.
    EXPECT_THAT(f.runs.downloadCalls[0], testing::EndsWith(" -> " + session.packagePath()));
    EXPECT_EQ(fs::path(session.packagePath()).parent_path(), cacheFolder(f));
}

// A fresh folder is made once for the session, so that a second run can
// resume what the first left.
TEST(SetupSessionRuns, EveryRunReusesTheFolderTheSessionChose) {
    SessionFixture f;
    // Both usual places are spoilt: the first folder itself and the parent of the one that would
    // replace it. What remains is a fresh folder directly below .cache.
    makeOpen(f.runs.dir / "tmp" / "Brevantio_oskra");
    makeOpen(cacheFolder(f).parent_path());
    auto& session = f.open();
    ASSERT_TRUE(session.workFolder());
    const fs::path fresh = *session.workFolder();
    EXPECT_EQ(fresh.parent_path(), f.runs.dir / "home" / ".cache");
    EXPECT_EQ(fs::path(session.logFile()).parent_path(), fresh);
    for (int run = 0; run < 2; ++run) {
        session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
        session.joinRun();
    }
    ASSERT_EQ(f.runs.downloadCalls.size(), 2u);
    for (const auto& call : f.runs.downloadCalls)
        EXPECT_THAT(call,
                    testing::EndsWith(" -> " + (fresh / "Brevantio_oskra1.0.0.0.exe").string()));
    int made = 0;
    // The fresh folders carry the prefix "quornhaven-"; the dash keeps the ordinary "quornhaven"
    // folder beside them out of the count. Two would mean that the second run had made its own.
    for (const auto& entry : fs::directory_iterator(f.runs.dir / "home" / ".cache"))
        made += entry.path().filename().string().starts_with("quornhaven-") ? 1 : 0;
    EXPECT_EQ(made, 1);
}

// The log stays where the session started it; the run goes elsewhere.
TEST(SetupSessionRuns, AFolderThatWentUnusableIsChosenAgainBeforeTheRun) {
    SessionFixture f;
    auto& session = f.open();
    const std::string logFile = session.logFile();
    const fs::path regular = fs::canonical(f.runs.dir / "tmp") / "Brevantio_oskra";
    ASSERT_EQ(session.workFolder(), regular);
    // Changed after open(), so the folder was accepted once and is found unusable when the run
    // starts.
    fs::permissions(regular, fs::perms::all, fs::perm_options::replace);

    session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
    session.joinRun();
    // The session's own folder moves with the run and packagePath() follows it, while logFile()
    // keeps the old place. The refusal and the new folder are therefore looked up in the old file.
    EXPECT_EQ(session.workFolder(), cacheFolder(f));
    EXPECT_EQ(session.logFile(), logFile);
    ASSERT_EQ(f.runs.downloadCalls.size(), 1u);
    EXPECT_THAT(f.runs.downloadCalls[0], testing::EndsWith(" -> " + session.packagePath()));
    EXPECT_EQ(fs::path(session.packagePath()).parent_path(), cacheFolder(f));
    const std::string log = testsupport::fileText(logFile);
    EXPECT_TRUE(
        contains(log, " Work folder refused: " + regular.string() + " (others can write it)"));
    EXPECT_TRUE(contains(log, " Work folder: " + cacheFolder(f).string()));
}

TEST(SetupSessionPaths, AnInstallerProductDownloadsIntoItsWorkFolder) {
    SessionFixture f;
    const auto& session = f.open();
    ASSERT_TRUE(session.workFolder());
    EXPECT_EQ(session.workFolder()->string(), session.downloadFolder());
    EXPECT_EQ(fs::path(session.packagePath()).parent_path(), *session.workFolder());
}

TEST(SetupSessionPaths, TheInstallationFolderIsTheTypedOneWithTheProductsFolder) {
    SessionFixture f;
    const auto& session = f.open();
    // Backslashes become slashes, and the product's folder is appended unless the path contains it
    // already, so passing a settled folder through again does not nest it twice.
    EXPECT_EQ(session.installFolder("/srv/apps"), "/srv/apps/Quornhaven Oskra");
    EXPECT_EQ(session.installFolder("\\srv\\apps"), "/srv/apps/Quornhaven Oskra");
    EXPECT_EQ(session.installFolder("/srv/Quornhaven Oskra/x"), "/srv/Quornhaven Oskra/x");
    // Relative to where Setup was started, once.
    EXPECT_EQ(session.installFolder("apps"),
              (fs::current_path() / "apps" / "Quornhaven Oskra").string());
}

// The package path the finished page shows is the one the run wrote.
TEST(SetupSessionPaths, ThePackageIsWhereTheRunPutIt) {
    // The kind follows the ending of the extra address. The two kinds are put in different
    // folders, so the path the session reports is compared with the one the download received
    // instead of with a fixed one.
    const struct {
        const char* extra;
        bool installer;
    } cases[] = {{"https://www.quornhaven.com/oskra.exe", true},
                 {"https://www.quornhaven.com/oskra.apk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        SessionFixture f;
        f.configAnswer =
            "<a><Download_url>http://download.quornhaven.com/Brevantio_oskra.exe</Download_url>"
            "<Software_name>Quornhaven Oskra</Software_name>"
            "<Software_version>1.0.0.0</Software_version><Extra_download_url>" +
            std::string(c.extra) + "</Extra_download_url></a>";
        auto& session = f.open();
        EXPECT_EQ(session.packageIsInstaller(), c.installer);
        session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
        session.joinRun();
        ASSERT_EQ(f.runs.downloadCalls.size(), 1u);
        EXPECT_THAT(f.runs.downloadCalls[0], testing::EndsWith(" -> " + session.packagePath()));
        EXPECT_TRUE(fs::exists(session.packagePath()));
    }
}

TEST(SetupSessionChecks, RefuseARunWithTheBoxThatSaysWhy) {
    using Outcome = RunCheck::Outcome;
    // The first row names this test program as the product's process, so the process is certain to
    // be running. In the second a regular file stands where a parent folder is needed. In the
    // third a name of 300 bytes exceeds the 255 that Linux file systems commonly allow for one
    // name.
    const struct {
        const char* what;
        std::string answer;
        std::string typed;
        Outcome outcome;
        std::optional<install::MessageKind> box;
        platform::FolderRefusal refusal;
    } cases[] = {
        {"the product runs",
         testsupport::productAnswer("<Process_name>" + testsupport::ownProgramName() +
                                    "</Process_name>"),
         "apps", Outcome::ProductRunning, install::MessageKind::ProductRunning,
         platform::FolderRefusal::None},
        {"a file where the folder goes", testsupport::productAnswer(""), "a-file/apps",
         Outcome::FolderUnusable, install::MessageKind::PathError,
         platform::FolderRefusal::NotAFolder},
        {"a name too long", testsupport::productAnswer(""), std::string(300, 'n') + "/apps",
         Outcome::FolderUnusable, install::MessageKind::PathError,
         platform::FolderRefusal::NameTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionFixture f;
        f.runs.dir.write("a-file", "not a folder");
        f.configAnswer = c.answer;
        auto& session = f.open();
        const RunCheck check = session.prepareRun((f.runs.dir / c.typed).string());
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_FALSE(check.ready());
        EXPECT_EQ(check.box(), c.box);
        EXPECT_EQ(check.refusal, c.refusal);
        const std::string folder = session.installFolder((f.runs.dir / c.typed).string());
        // The checked folder is compared only for a folder refusal; the row refused for a running
        // product is left out.
        if (c.refusal != platform::FolderRefusal::None) {
            EXPECT_EQ(check.installFolder, folder);
        }
        std::error_code unreadable;  // a name too long cannot even be looked at
        EXPECT_FALSE(fs::exists(folder, unreadable));
        // Stopping the service comes after the checks, so a refused run must leave it running.
        EXPECT_TRUE(f.serviceStops.empty());
    }
}

// Without a list of processes nobody can tell whether the product runs: no
// run, and nothing to say about it.
TEST(SetupSessionChecks, AnUnreadableProcessListRefusesSilently) {
    SessionFixture f;
    // Set before open(), which copies the process root into the session's services.
    f.processRoot = f.runs.dir / "no-proc";
    auto& session = f.open();
    const RunCheck check = session.prepareRun((f.runs.dir / "apps").string());
    EXPECT_EQ(check.outcome, RunCheck::Outcome::ProcessesUnreadable);
    EXPECT_EQ(check.box(), std::nullopt);
    EXPECT_FALSE(fs::exists(f.runs.dir / "apps"));
}

// Another user's product: its executable cannot be read, its kernel name
// and command line say what it is.
TEST(SetupSessionChecks, TheProductRunByAnotherUserRefusesARun) {
    SessionFixture f;
    f.processRoot = f.runs.dir / "proc";
    f.runs.dir.write("proc/4242/comm", "oskra\n");
    // Arguments in a Linux cmdline file end with a zero byte. The explicit length 13 keeps that
    // byte, twelve characters and the zero, where a plain literal would stop before it. There is
    // no exe entry, as when the link cannot be read.
    f.runs.dir.write("proc/4242/cmdline", std::string("/opt/q/oskra\0", 13));
    f.configAnswer = testsupport::productAnswer("<Process_name>oskra</Process_name>");
    auto& session = f.open();
    testsupport::LogLines log;
    const RunCheck check = session.prepareRun((f.runs.dir / "apps").string());
    EXPECT_EQ(check.outcome, RunCheck::Outcome::ProductRunning);
    EXPECT_TRUE(log.has("oskra,oskraID:4242"));
    EXPECT_TRUE(f.serviceStops.empty());
}

TEST(SetupSessionChecks, EachRefusalHasItsBoxOrNone) {
    using Outcome = RunCheck::Outcome;
    using install::MessageKind;
    // Three outcomes have no box, and two of them, RunGoing and ProcessesUnreadable, are still
    // refusals. A caller therefore has to ask ready(); a missing box does not mean that the run
    // may start.
    const std::pair<Outcome, std::optional<MessageKind>> cases[] = {
        {Outcome::Ready, std::nullopt},
        {Outcome::RunGoing, std::nullopt},
        {Outcome::ProductRunning, MessageKind::ProductRunning},
        {Outcome::ProcessesUnreadable, std::nullopt},
        {Outcome::NoRoom, MessageKind::NoEnoughSpace},
        {Outcome::FolderUnusable, MessageKind::PathError},
    };
    for (const auto& [outcome, box] : cases) {
        const RunCheck check{outcome, {}};
        EXPECT_EQ(check.box(), box) << static_cast<int>(outcome);
        EXPECT_EQ(check.ready(), outcome == Outcome::Ready) << static_cast<int>(outcome);
    }
}

TEST(SetupSessionChecks, TooLittleSpaceIsRefusedBeforeTheFolderIsMade) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    SessionFixture f;
    auto& session = f.open();
    const fs::path small = f.runs.dir / "small";
    fs::create_directories(small);
    // A file system of 100 MiB gives a known small amount of free space, whatever the machine's
    // disk has left.
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=100m"), 0);
    const RunCheck check = session.prepareRun(small.string());
    EXPECT_EQ(check.outcome, RunCheck::Outcome::NoRoom);
    EXPECT_EQ(check.box(), install::MessageKind::NoEnoughSpace);
    EXPECT_EQ(check.installFolder, session.installFolder(small.string()));
    EXPECT_FALSE(fs::exists(small / "Quornhaven Oskra"));
    // The mount would outlast the test, so it is taken down here, detached even if something still
    // uses it. The checks above are EXPECTs, which carry on after a failure, so this line is
    // reached.
    umount2(small.c_str(), MNT_DETACH);
}

// /proc stores no files and shows no room: the folder is refused for what
// the system says of it, never for space.
TEST(SetupSessionChecks, AFolderWhereNoFileCanBeStoredIsRefusedForItsOwnReason) {
    SessionFixture f;
    auto& session = f.open();
    const RunCheck check = session.prepareRun("/proc/quornhaven");
    EXPECT_EQ(check.outcome, RunCheck::Outcome::FolderUnusable);
    EXPECT_EQ(check.box(), install::MessageKind::PathError);
    EXPECT_NE(check.refusal, platform::FolderRefusal::None);
    EXPECT_EQ(check.installFolder, session.installFolder("/proc/quornhaven"));
    EXPECT_FALSE(fs::exists("/proc/quornhaven"));
}

TEST(SetupSessionChecks, PendingRenamesMoveTheRunToANumberedFolder) {
    SessionFixture f;
    auto& session = f.open();
    const fs::path apps = f.runs.dir / "apps";
    auto key = platform::Registry(f.runs.dir / "machine.db")
                   .createKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    // The pending rename names a file inside the folder the run would take, so that folder waits
    // for a restart and the run gets "Quornhaven Oskra 1" instead. The key is written after
    // open(), so it has to be read when the run is prepared.
    ASSERT_TRUE(key->writeMultiString("PendingFileRenameOperations",
                                      {(apps / "Quornhaven Oskra" / "old.so").string()}));
    f.runs.events.clear();
    const RunCheck check = session.prepareRun(apps.string());
    EXPECT_TRUE(check.ready());
    EXPECT_EQ(check.installFolder, (apps / "Quornhaven Oskra 1").string());
    EXPECT_EQ(check.box(), std::nullopt);
    EXPECT_THAT(f.runs.eventTexts(), ElementsAre("Other|ProcessNeedRestartSign|"));
}

// The user's own unit first, then the machine's, sharing one bound.
TEST(SetupSessionChecks, TheProductsServiceIsStoppedOnceTheChecksPass) {
    using platform::ServiceScope;
    // A null service marks a product without one: for it nothing may be stopped.
    const std::pair<const char*, const char*> products[] = {
        {"6", "QuornhavenWinAdService"}, {"105", "QuornhavenDataRecoveryService"}, {"0", nullptr}};
    for (const auto& [softwareId, service] : products) {
        SCOPED_TRACE(softwareId);
        SessionFixture f;
        f.configAnswer = testsupport::productAnswer(std::string("<Software_id>") + softwareId +
                                                    "</Software_id>");
        auto& session = f.open();
        EXPECT_TRUE(session.prepareRun((f.runs.dir / "apps").string()).ready());
        if (!service) {
            EXPECT_TRUE(f.serviceStops.empty());
            continue;
        }
        ASSERT_EQ(f.serviceStops.size(), 2u);
        const auto& user = f.serviceStops[0];
        const auto& system = f.serviceStops[1];
        EXPECT_EQ(user.name, service);
        EXPECT_EQ(system.name, service);
        EXPECT_EQ(user.scope, ServiceScope::User);
        EXPECT_EQ(system.scope, ServiceScope::System);
        EXPECT_EQ(user.limit, install::kServiceStopLimit / 2);
        EXPECT_LE(system.limit, install::kServiceStopLimit);
        // The fake stopper returns at once, so the user's half is hardly used and the machine's
        // stop gets what is left of the whole bound, more than half of it.
        EXPECT_GT(system.limit, install::kServiceStopLimit / 2);
    }
}

// A user's manager that uses all its time leaves the machine's only what is
// left of the bound; each result is logged.
TEST(ServiceStopStep, BothStopsShareOneBound) {
    using namespace std::chrono_literals;
    using platform::ServiceScope;
    using platform::ServiceStopResult;
    constexpr auto kBound = 200ms;
    std::vector<std::chrono::milliseconds> limits;
    const install::ServiceStopper hungUserManager = [&](const std::string&, ServiceScope scope,
                                                        std::chrono::milliseconds limit) {
        limits.push_back(limit);
        if (scope == ServiceScope::System) return ServiceStopResult::StopRefused;
        // Uses up the whole share of the user's stop: with 200 ms in total it gets 100 ms, sleeps
        // at least that long, and leaves at most 100 ms for the machine's.
        std::this_thread::sleep_for(limit);
        return ServiceStopResult::NoStatus;
    };
    testsupport::LogLines log;
    install::stopProductService("oskra", hungUserManager, kBound);
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0], kBound / 2);
    EXPECT_LE(limits[0] + limits[1], kBound);
    // The number is the stopper's result as logged: 3 for NoStatus from the user's call, 4 for
    // StopRefused from the machine's.
    EXPECT_TRUE(log.has(" Stop service oskra.service (user): 3"));
    EXPECT_TRUE(log.has(" Stop service oskra.service (system): 4"));
}

// A download that waits until the test lets it finish.
class HeldDownload {
  public:
    // Takes over the run's download and keeps the former one to call after the release. It has to
    // be made before the session is opened, which copies the services, and must outlive the run,
    // because the replacement refers to this object.
    explicit HeldDownload(installtest::RunFixture& runs) : m_download(runs.services.download) {
        runs.services.download = [this](const std::string& address, const std::string& package,
                                        const AnnouncedPackage& announced,
                                        IProgressReceiver& progress,
                                        platform::PackageDigests& digests) {
            std::unique_lock lock(m_lock);
            // The flag is tested under the lock before and after waiting, so a release that comes
            // before the download starts is not missed.
            m_wake.wait(lock, [this] { return m_released; });
            return m_download(address, package, announced, progress, digests);
        };
    }
    void release() {
        {
            std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }

  private:
    decltype(install::RunServices::download) m_download;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
};

TEST(SetupSessionRuns, ARunGoesOnItsOwnThreadAndNoSecondStartsBesideIt) {
    SessionFixture f;
    f.runs.downloadRecordingProgram();
    f.labelEdits["product_url_japanese"] = "https://www.quornhaven.jp/oskra/welcome";
    HeldDownload held(f.runs);
    auto& session = f.open();
    // Joining without a run returns at once with nothing, so callers need not know whether one was
    // started.
    EXPECT_EQ(session.joinRun(), std::nullopt) << "no run started yet";

    // The folder already ends with the product's name, and the installer is expected to get it
    // without a second one.
    const std::string folder = (f.runs.dir / "apps" / "Quornhaven Oskra").string();
    // Language 1 is the Japanese one: the installer is given /LANG=ja and the edited Japanese
    // label names the page to open.
    session.startRun(f.runs.view, 1, folder);
    // The held download keeps the first run going for certain here; otherwise it could end before
    // these checks.
    EXPECT_TRUE(session.runActive());
    const RunCheck second = session.prepareRun((f.runs.dir / "apps").string());
    EXPECT_EQ(second.outcome, RunCheck::Outcome::RunGoing);
    EXPECT_EQ(second.box(), std::nullopt);
    EXPECT_FALSE(session.startRun(f.runs.view, 0, folder));

    held.release();
    EXPECT_EQ(session.joinRun(), InstallRun::End::Installed);
    EXPECT_FALSE(session.runActive());
    // The run installed into the settled folder, in the session's language,
    // and opened that language's product page.
    EXPECT_THAT(f.runs.record(), Contains("arg /DIR=" + folder + "/"));
    EXPECT_THAT(f.runs.record(), Contains("arg /LANG=ja"));
    EXPECT_THAT(f.runs.opened, ElementsAre("https://www.quornhaven.jp/oskra/welcome"));
}

TEST(SetupSessionRuns, TryAgainMakesTheNextRunsRetries) {
    SessionFixture f;
    // Enough failures for a whole run to end in DownloadFailed. Once the list is used up the fake
    // answers Complete, so the run after the retry can succeed.
    f.runs.downloadResults = std::deque(4, DownloadResult::Failed);
    auto& session = f.open();
    EXPECT_EQ(session.runLabel(), "First");
    session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
    EXPECT_EQ(session.joinRun(), InstallRun::End::DownloadFailed);
    f.runs.events.clear();

    session.retryAfterFailure();
    EXPECT_EQ(session.runLabel(), "Retry");
    // The next package has to be a program that can be started, because this run is expected to go
    // on to the installation.
    f.runs.downloadRecordingProgram();
    session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
    EXPECT_EQ(session.joinRun(), InstallRun::End::Installed);
    const auto events = f.runs.eventTexts();
    // The press still carries the label of the run that failed; the change to "Retry" applies to
    // the events after it. The list was cleared after the first run, so the front is the press
    // itself.
    EXPECT_EQ(events.front(), "Download|8-1.ClickTryAgain|First");
    EXPECT_THAT(events, Contains("Download|3.Downloading...|Retry"));
    EXPECT_THAT(events, Contains("Download|6.ProgramFinsh|Retry"));
}

TEST(SetupSessionAdvice, TheLinkOpensTheRunsAddressOrACandidateOfTheRightKind) {
    // The product has two addresses and no run has tried either, so the type decides: 1 and 3 take
    // the extra address, b.exe, 2 takes the download address, a.exe, and 5 fits neither, so
    // nothing opens.
    const struct {
        const char* downloaderType;
        const char* opened;  // nothing: no candidate fits
    } beforeARun[] = {{"3", "https://www.q.com/b.exe"},
                      {"1", "https://www.q.com/b.exe"},
                      {"2", "https://cdn.q.com/a.exe"},
                      {"5", nullptr}};
    for (const auto& c : beforeARun) {
        SCOPED_TRACE(c.downloaderType);
        SessionFixture f;
        f.configAnswer =
            "<a><Software_name>Oskra</Software_name><Download_url>https://cdn.q.com/a.exe"
            "</Download_url><Extra_download_url>https://www.q.com/b.exe</Extra_download_url>"
            "<Downloader_type>" +
            std::string(c.downloaderType) + "</Downloader_type></a>";
        auto& session = f.open();
        f.runs.events.clear();
        testsupport::LogLines log;
        session.openAdviceAddress();
        EXPECT_EQ(f.runs.opened,
                  c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(log.has(std::string(" Open Advice Url: ") + (c.opened ? c.opened : "")),
                  c.opened != nullptr);
        // The click is reported even when no address fits and nothing is opened.
        EXPECT_THAT(f.runs.eventTexts(), ElementsAre("Download|8-2.ClickInstallLink|First"));
    }
}

TEST(SetupSessionAdvice, AfterARunTheLinkOpensTheAddressItTried) {
    SessionFixture f;
    f.runs.downloadResults = std::deque(4, DownloadResult::Failed);
    auto& session = f.open();
    session.startRun(f.runs.view, 0, (f.runs.dir / "apps").string());
    session.joinRun();
    // The failed run leaves the address it tried behind, and that one is opened although the run
    // has ended.
    session.openAdviceAddress();
    EXPECT_THAT(f.runs.opened, ElementsAre("http://download.quornhaven.com/Brevantio_oskra.exe"));
}

TEST(SetupSessionLaunch, TheWaitComesFromTheSkinUnlessDotNetsCheckShowsAWindow) {
    const struct {
        const char* what;
        const char* waitLabel;
        bool netFrameCheck;
        int wait;
    } cases[] = {
        {"the skin's wait", "3", false, 3},
        {"no wait in the skin", "0", false, 0},
        {".NET check window", "3", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionFixture f;
        f.labelEdits["Gif_duration"] = c.waitLabel;
        f.configAnswer = testsupport::productAnswer("<Process_name>oskra</Process_name>");
        const fs::path folder = f.runs.dir / "apps" / "Quornhaven Oskra";
        // The launch looks for the program on disk, so the folder and a file with the process name
        // are put there before prepareLaunch().
        fs::create_directories(folder);
        std::ofstream(folder / "oskra") << "program";
        if (c.netFrameCheck) {
            // This file beside the program is what counts as the .NET check: with it the wait
            // drops from the skin's 3 to 0.
            std::ofstream(folder / "NetFrameCheck.db") << "[Settings]\nNetFrameworkVersion=4.8\n";
        }
        auto& session = f.open();
        f.runs.events.clear();
        const install::Launch launch = session.prepareLaunch((f.runs.dir / "apps").string());
        EXPECT_EQ(launch.commandLine, "\"" + (folder / "oskra").string() + "\"");
        EXPECT_EQ(launch.waitSeconds, c.wait);
        // Sent at once when nothing waits: the program ends right after.
        const bool now = c.wait == 0;
        // The last field tells whether the event is sent at once. A wait of 3 gives false and the
        // label "3"; a wait of 0 gives true and the label "0".
        EXPECT_EQ(
            f.runs.events.events(),
            (std::vector<UsageEvent>{{"DownloaderInfo00", "Start001", "", now},
                                     {"Download", "7.ProgramLaunch", "", now},
                                     {"Download", "9.StartWindow", std::to_string(c.wait), now}}));
    }
}

TEST(SetupSessionLaunch, TheProductStartsInItsFolderOrSaysItCannot) {
    SessionFixture f;
    f.configAnswer = testsupport::productAnswer("<Process_name>oskra</Process_name>");
    // One level below the product's folder, so the launch has to find the program there and the
    // process has to start in "bin", not in the product's folder.
    const fs::path folder = f.runs.dir / "apps" / "Quornhaven Oskra" / "bin";
    fs::create_directories(folder);
    fs::copy_file(QH_RECORDING_PROGRAM, folder / "oskra");
    auto& session = f.open();
    const install::Launch launch = session.prepareLaunch((f.runs.dir / "apps").string());
    EXPECT_TRUE(session.startProduct(launch.commandLine));
    std::string record;
    // The program writes its record in its own time after the start, so it is polled for, at least
    // 10 ms apart and up to 500 times, about five seconds. While the file is missing, getline
    // leaves the string empty and the loop goes on.
    for (int i = 0; i < 500 && record.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(folder / "oskra.record");
        std::getline(in, record);
    }
    EXPECT_EQ(record, "cwd " + folder.string());
    // A program that is not there is reported as false, which leaves telling the user to the
    // caller.
    EXPECT_FALSE(session.startProduct("\"" + (folder / "missing").string() + "\""));
}

}  // namespace
