#include <gtest/gtest.h>

#include "base/funtion_impl.h"
#include "support/temp_dir.h"

namespace {
using FuntionImpl::WindowsVersionFacts;
using Platform = WindowsVersionFacts::Platform;

WindowsVersionFacts reported(unsigned major, unsigned minor, Platform platform = Platform::NT,
                             bool workstation = true) {
    WindowsVersionFacts f;
    f.reportedAvailable = true;
    f.reportedMajor = major;
    f.reportedMinor = minor;
    f.platform = platform;
    f.workstation = workstation;
    return f;
}

TEST(OsName, EveryRowOfTheVersionTable) {
    auto win11 = reported(6, 2);
    win11.isWindows11 = true;
    win11.kernelVersion = {10, 0};
    auto kernel81 = reported(6, 2);
    kernel81.kernelVersion = {6, 3};
    auto kernel10 = reported(6, 2);
    kernel10.kernelVersion = {10, 0};
    auto kernel10Unreported = WindowsVersionFacts{};
    kernel10Unreported.kernelVersion = {10, 0};
    auto xp64 = reported(5, 2);
    xp64.x64Processor = true;
    auto server2003 = reported(5, 2, Platform::NT, false);
    server2003.x64Processor = true;
    auto server2003R2 = server2003;
    server2003R2.serverR2 = true;
    auto x86Workstation52 = reported(5, 2);

    struct Case {
        WindowsVersionFacts facts;
        const char* name;
    } cases[] = {
        {win11, "Windows 11"},
        {kernel81, "Windows 8.1"},
        {kernel10, "Windows 10"},
        {kernel10Unreported, "Windows 10"},
        {reported(4, 0, Platform::NT), "Windows NT 4.0"},
        {reported(4, 0, Platform::Win9x), "Windows 95"},
        {reported(4, 0, Platform::Other), ""},
        {reported(4, 10), "Windows 98"},
        {reported(4, 90), "Microsoft Windows Me"},
        {reported(5, 0), "Windows 2000"},
        {reported(5, 1), "Windows XP"},
        {xp64, "Windows XP Professional x64 Edition"},
        {server2003, "Windows Server 2003"},
        {server2003R2, "Windows Server 2003 R2"},
        {x86Workstation52, "Windows Server 2003"},
        {reported(6, 0), "Windows Vista"},
        {reported(6, 0, Platform::NT, false), "Windows Server 2008"},
        {reported(6, 1), "Windows 7"},
        {reported(6, 1, Platform::NT, false), "Windows Server 2008 R2"},
        {reported(6, 2), "Windows 8"},
        {reported(6, 2, Platform::NT, false), "Windows Server 2012"},
        {reported(6, 3), ""},
        {reported(5, 7), ""},
        {reported(4, 1), ""},
        {reported(3, 51), "Error"},
        {reported(7, 0), "Error"},
        {WindowsVersionFacts{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FuntionImpl::OsNameFromVersionFacts(c.facts), c.name)
            << c.facts.reportedMajor << "." << c.facts.reportedMinor;
    }
}

TEST(OsName, BuildNumberAboveWindows10DecidesWindows11) {
    testsupport::TempDir dir;
    const platform::Registry store(dir / "machine.db");
    const std::string native = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string wow = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion";

    EXPECT_FALSE(FuntionImpl::IsWindows11(store));  // no database at all

    auto key = store.createKey(native);
    ASSERT_TRUE(key);
    struct Case {
        const char* build;
        bool windows11;
    } cases[] = {
        {"21999", false},   {"22000", true}, {" 22621", true}, {"22000.1", true},
        {"21999.9", false}, {"abc", false},  {"", false},      {"1e9", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(key->writeString("CurrentBuild", c.build));
        EXPECT_EQ(FuntionImpl::IsWindows11(store), c.windows11) << c.build;
    }

    // Without CurrentBuild the older value is used.
    ASSERT_TRUE(key->deleteValue("CurrentBuild"));
    ASSERT_TRUE(key->writeString("CurrentBuildNumber", "22631"));
    EXPECT_TRUE(FuntionImpl::IsWindows11(store));

    // The WOW6432Node key is tried first and decides once it opens.
    ASSERT_TRUE(store.createKey(wow));
    EXPECT_FALSE(FuntionImpl::IsWindows11(store));
    ASSERT_TRUE(store.openKey(wow)->writeString("CurrentBuild", "22000"));
    EXPECT_TRUE(FuntionImpl::IsWindows11(store));
}

TEST(OsName, HostFacts) {
    EXPECT_EQ(FuntionImpl::IsWow64(), sizeof(void*) == 8);  // true for the 64-bit build
    EXPECT_FALSE(FuntionImpl::GetOSName().empty());         // the build machine has os-release
}

}  // namespace
