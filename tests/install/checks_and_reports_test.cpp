// The pre-install checks, the stale-download marker and the failure report.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "download/libcurl_tool.h"
#include "install/failure_report.h"
#include "install/pre_install_checks.h"
#include "install/stale_download.h"
#include "support/event_recorder.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallDir, SlashesAndTheProductFolder) {
    // The product's folder is appended after the path the user typed, giving E:/Data/Apps/Oskra
    // here.
    EXPECT_EQ(install::installDirFromEdit("E:/Data/Apps", "Oskra"), "E:/Data/Apps/Oskra");
    // The C++ literal stands for \opt\Quornhaven; each backslash becomes a slash before the folder
    // is added.
    EXPECT_EQ(install::installDirFromEdit("\\opt\\Quornhaven", "Oskra"), "/opt/Quornhaven/Oskra");
    // The last part already carries the product's name, so nothing is appended and the path does
    // not grow to /opt/Oskra Pro/Oskra.
    EXPECT_EQ(install::installDirFromEdit("/opt/Oskra Pro", "Oskra"), "/opt/Oskra Pro");
    // An empty product name adds neither a folder nor a trailing slash.
    EXPECT_EQ(install::installDirFromEdit("/opt/Quornhaven", ""), "/opt/Quornhaven");
}

TEST(RunningProduct, IsFoundByItsExecutableName) {
    using install::ProcessState;
    // A temporary folder plays the part of /proc, with one numbered folder per process and an exe
    // link in it. The links may dangle, because only the name they point to matters.
    testsupport::TempDir proc;
    fs::create_directories(proc / "4242");
    fs::create_symlink("/usr/lib/quornhaven/oskra", proc / "4242" / "exe");
    fs::create_directories(proc / "77");
    // This name merely begins with the searched one, so the log has to name process 4242 and not
    // 77.
    fs::create_symlink("/usr/bin/oskra-helper", proc / "77" / "exe");
    testsupport::LogLines log;
    EXPECT_EQ(install::productProcessState("oskra", proc.path()), ProcessState::Running);
    EXPECT_TRUE(log.has("oskra,oskraID:4242"));
    // Upper and lower case differ: Oskra is not the running oskra. An empty name matches no
    // process either.
    EXPECT_EQ(install::productProcessState("Oskra", proc.path()), ProcessState::NotRunning);
    EXPECT_EQ(install::productProcessState("", proc.path()), ProcessState::NotRunning);
    // A list that cannot be read lets no run start.
    EXPECT_EQ(install::productProcessState("oskra", proc / "missing"), ProcessState::Unknown);
}

TEST(FreeSpace, MoreThanThreeHundredMebibytesAreNeeded) {
    testsupport::TempDir dir;
    // None of these folders exists yet; a target that is still to be made must not count as full.
    // The file system under the temporary folder needs more than 300 MiB free for this to hold.
    EXPECT_TRUE(install::hasRoomFor(dir / "not" / "made" / "yet"));
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = dir / "small";
    fs::create_directories(small);
    // At 200 MiB even an empty file system stays below the limit, so the answer does not depend on
    // what else the machine stores.
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=200m"), 0);
    EXPECT_FALSE(install::hasRoomFor(small / "Quornhaven"));
    // A lazy unmount takes effect at once even if something still uses the mount, so the folder is
    // an ordinary one again before dir goes out of scope.
    umount2(small.c_str(), MNT_DETACH);
}

TEST(PendingRenames, MoveTheInstallationToANumberedFolder) {
    testsupport::TempDir dir;
    const platform::Registry machine(dir / "machine.db");
    testsupport::EventRecorder events;
    const std::string folder = "/opt/Quornhaven/Oskra";
    // Without the Session Manager key nothing is pending, and the folder comes back unchanged. The
    // single event expected at the end also proves that this first call reported none.
    EXPECT_FALSE(install::isRestartPending(machine, folder));
    EXPECT_EQ(install::folderFreeOfPendingRenames(machine, folder, events.sink()), folder);
    auto key = machine.createKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    // Only the oskra.dll entry counts, because an empty string follows it directly. The entries
    // for "Oskra 1" and "Oskra 2" lie behind that end and are there to show that they are ignored.
    ASSERT_TRUE(
        key->writeMultiString("PendingFileRenameOperations",
                              {"/opt/Quornhaven/Oskra/oskra.dll", "", "/opt/Quornhaven/Oskra 1/x",
                               "", "/opt/Quornhaven/Oskra 2/y"}));
    EXPECT_TRUE(install::isRestartPending(machine, folder));
    // The list ends at its first empty string.
    EXPECT_FALSE(install::isRestartPending(machine, folder + " 1"));
    // "Oskra" has a pending rename and "Oskra 1" counts as free, so the first number tried is the
    // answer.
    EXPECT_EQ(install::folderFreeOfPendingRenames(machine, folder, events.sink()), folder + " 1");
    EXPECT_EQ(events.events(), (std::vector<UsageEvent>{{"Other", "ProcessNeedRestartSign", ""}}));
    // A name that only begins like the folder is somewhere else.
    EXPECT_FALSE(install::isRestartPending(machine, "/opt/Quornhaven/Osk"));
}

struct MarkerCase {
    const char* name;
    std::string marker;
    bool packageKept;
};

TEST(StaleMarker, RemovesAPackageOfAnotherBuild) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const MarkerCase cases[] = {
        {"same version and digest", "1.0.0.0###" + md5, true},
        {"digest in capitals", "1.0.0.0###0123456789ABCDEF0123456789ABCDEF", true},
        {"the second digest", "1.0.0.0###ffffffffffffffffffffffffffffffff", true},
        {"another version", "0.9.0.0###" + md5, false},
        {"another digest", "1.0.0.0###00000000000000000000000000000000", false},
        {"a line feed is part of the digest", "1.0.0.0###" + md5 + "\n", false},
        {"no separator", "1.0.0.0 " + md5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so files removed or kept by one case cannot influence the
        // next.
        testsupport::TempDir dir;
        const std::string package = dir.write("p.exe", "bytes").string();
        dir.write("p.exe.xml", "<TaskInfo/>");
        dir.write("p.exe.db", c.marker);
        install::cleanStaleDownload(package, "1.0.0.0", md5, "ffffffffffffffffffffffffffffffff");
        EXPECT_EQ(fs::exists(package), c.packageKept);
        EXPECT_EQ(fs::exists(package + ".xml"), c.packageKept);
        // The marker itself goes in every case, also when the package is kept.
        EXPECT_FALSE(fs::exists(package + ".db"));
    }
    // Without a marker nothing changes.
    testsupport::TempDir dir;
    const std::string package = dir.write("p.exe", "bytes").string();
    // Version "2" and the empty digests could match no marker, yet the package stays: only a
    // marker that disagrees removes it.
    install::cleanStaleDownload(package, "2", "", "");
    EXPECT_TRUE(fs::exists(package));
}

TEST(FailureReport, OneBodyPerOutcome) {
    // The first flag puts MD5 into the code and the second puts Hash. The source gives the final
    // digit: 1 for Xml, 2 for File, 0 for None. With both flags false the body is empty.
    EXPECT_EQ(install::failureReportBody(true, true, 135, ConfigSource::Xml),
              "pid=135&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1");
    EXPECT_EQ(install::failureReportBody(true, false, 135, ConfigSource::Xml),
              "pid=135&type=2&exception_code=MD5_Check_Fail_Cfg1");
    EXPECT_EQ(install::failureReportBody(false, true, 135, ConfigSource::File),
              "pid=135&type=2&exception_code=Hash_Check_Fail_Cfg2");
    EXPECT_EQ(install::failureReportBody(false, true, 7, ConfigSource::None),
              "pid=7&type=2&exception_code=Hash_Check_Fail_Cfg0");
    EXPECT_EQ(install::failureReportBody(false, false, 135, ConfigSource::Xml), "");
}

TEST(FailureReport, AnUnreachableEndpointIsOnlyLogged) {
    testsupport::LogLines log;
    // Nothing listens on port 1 of the loopback.
    install::sendFailureReport("pid=1&type=2&exception_code=MD5_Check_Fail_Cfg1",
                               [](const std::string& body, std::string& response) {
                                   // The transport's integer result ends up in the log line. Here
                                   // it is libcurl's 7, could not connect, and the response stays
                                   // empty.
                                   return static_cast<int>(CLibcurlTool::postText(
                                       "http://127.0.0.1:1/api/exception/send", body, response));
                               });
    EXPECT_TRUE(
        log.has(" Send error report: pid=1&type=2&exception_code=MD5_Check_Fail_Cfg1, "
                "response is , return 7"));
}

}  // namespace
