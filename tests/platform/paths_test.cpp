#include "platform/paths.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fake_environment.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

using testsupport::fakeEnvironment;

TEST(UserFolders, XdgVariablesWinOverHome) {
    const platform::UserFolders folders(fakeEnvironment({{"HOME", "/home/ann"},
                                                         {"XDG_DATA_HOME", "/data"},
                                                         {"XDG_STATE_HOME", "/state"},
                                                         {"XDG_RUNTIME_DIR", "/run/user/7"}}));
    EXPECT_EQ(folders.data(), "/data");
    EXPECT_EQ(folders.state(), "/state");
    EXPECT_EQ(folders.config(), "/home/ann/.config");
    EXPECT_EQ(folders.runtime(), "/run/user/7");
}

TEST(UserFolders, RelativeOrEmptyXdgValuesAreIgnored) {
    const platform::UserFolders folders(fakeEnvironment({{"HOME", "/home/ann"},
                                                         {"XDG_DATA_HOME", "relative/data"},
                                                         {"XDG_STATE_HOME", ""},
                                                         {"XDG_RUNTIME_DIR", "run"}}));
    EXPECT_EQ(folders.data(), "/home/ann/.local/share");
    EXPECT_EQ(folders.state(), "/home/ann/.local/state");
    EXPECT_EQ(folders.runtime(), fs::path());
}

TEST(UserFolders, NothingKnownGivesEmptyPaths) {
    const platform::UserFolders folders(fakeEnvironment({{"HOME", "not/absolute"}}));
    EXPECT_EQ(folders.data(), fs::path());
    EXPECT_EQ(folders.state(), fs::path());
    EXPECT_EQ(folders.desktop(), fs::path());
}

TEST(UserFolders, ProgramFilesDependsOnRoot) {
    const platform::UserFolders folders(fakeEnvironment({{"HOME", "/home/ann"}}));
    EXPECT_EQ(folders.programFiles(true), "/opt");
    EXPECT_EQ(folders.programFiles(false), "/home/ann/.local/share");
}

TEST(UserFolders, TempIsCanonicalAndMustExist) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_symlink(dir / "real", dir / "link");
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"TMPDIR", (dir / "link").string()}})).temp(),
              fs::canonical(dir / "real"));
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"TMPDIR", (dir / "gone").string()}})).temp(),
              fs::path());
    // Without TMPDIR and without a home there is no folder of this user's.
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({})).temp(), fs::path());
}

TEST(UserFolders, WithoutTmpdirTempIsAPrivateFolderOfTheUsersCache) {
    testsupport::TempDir dir;
    const std::string home = (dir / "home").string();
    const fs::path fromHome = platform::UserFolders(fakeEnvironment({{"HOME", home}})).temp();
    EXPECT_EQ(fromHome, fs::canonical(dir / "home/.cache/quornhaven/tmp"));
    EXPECT_EQ(fs::status(fromHome).permissions(), fs::perms::owner_all);
    const auto cache = (dir / "cache").string();
    const fs::path fromCache =
        platform::UserFolders(fakeEnvironment({{"HOME", home}, {"XDG_CACHE_HOME", cache}})).temp();
    EXPECT_EQ(fromCache, dir / "cache/quornhaven/tmp");
    // A folder others can write is not this user's temp folder.
    fs::permissions(fromHome, fs::perms::all);
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"HOME", home}})).temp(), fs::path());
}

TEST(UserFolders, DesktopComesFromUserDirsFile) {
    testsupport::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto env = fakeEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}});

    EXPECT_EQ(platform::UserFolders(env).desktop(), fs::path(home) / "Desktop");

    struct Case {
        const char* line;
        fs::path expected;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", fs::path(home) / "Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"", fs::path(home)},
        {"XDG_DESKTOP_DIR=\"relative\"", fs::path(home) / "Desktop"},
        {"XDG_DESKTOP_DIR=\"", fs::path(home) / "Desktop"},
    };
    for (const auto& c : cases) {
        dir.write("cfg/user-dirs.dirs",
                  std::string("# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n") + c.line + "\n");
        EXPECT_EQ(platform::UserFolders(env).desktop(), c.expected) << c.line;
    }
}

}  // namespace
