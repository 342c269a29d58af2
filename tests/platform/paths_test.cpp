/*
 * Checks where a user's folders are found, using fake environments and temp folders. An absolute
 * XDG variable comes first, then a path below HOME, and an empty path stands for a folder that
 * cannot be told. The temp lookup may also create a private folder below the cache, and the
 * desktop lookup reads user-dirs.dirs from the config folder. With the root flag set, variables
 * that lead into another user's folders are skipped and listed, which the RootFolderRule tests
 * cover.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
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

// A relative value would depend on the working directory, so it counts as unset. The runtime
// folder has no default below HOME and stays empty.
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
    // A relative HOME is as good as none, which leaves nothing to build the defaults on.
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
    // The link is resolved, so the caller gets the real folder. A TMPDIR that does not exist gives
    // no path here.
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"TMPDIR", (dir / "link").string()}})).temp(),
              fs::canonical(dir / "real"));
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"TMPDIR", (dir / "gone").string()}})).temp(),
              fs::path());
    // Without TMPDIR and without a home there is no folder of this user's.
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({})).temp(), fs::path());
}

TEST(UserFolders, WithoutTmpdirTempIsAPrivateFolderOfTheUsersCache) {
    testsupport::TempDir dir;
    // This home does not exist yet: temp() makes it with all the folders below, which is why
    // fs::canonical can succeed in the check.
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
    // The answer is an empty path, not a second folder elsewhere.
    EXPECT_EQ(platform::UserFolders(fakeEnvironment({{"HOME", home}})).temp(), fs::path());
}

TEST(UserFolders, DesktopComesFromUserDirsFile) {
    testsupport::TempDir dir;
    const std::string home = (dir / "home").string();
    const auto env = fakeEnvironment({{"HOME", home}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}});

    // The config folder has no user-dirs.dirs yet, so this is the default below HOME.
    EXPECT_EQ(platform::UserFolders(env).desktop(), fs::path(home) / "Desktop");

    // A value has to start with $HOME or be absolute. $HOME/ gives the home folder itself, while a
    // relative path or a missing closing quote falls back to Desktop.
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
        // The file is rewritten for each row and read by a new UserFolders, so no row sees an
        // earlier one's value. The music line checks that the right key is picked.
        dir.write("cfg/user-dirs.dirs",
                  std::string("# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n") + c.line + "\n");
        EXPECT_EQ(platform::UserFolders(env).desktop(), c.expected) << c.line;
    }
}

// As root, folder variables that lead into another user's folders are
// passed over (sudo -E hands on the user's); root's own folders, and missing
// ones below root's, still count.
class RootFolderRule : public testing::Test {
  protected:
    // Another user's home: a fresh folder, handed to "nobody" when we are
    // root; when we are not, our own is not root's either.
    void SetUp() override {
        if (::geteuid() != 0) return;
        ASSERT_EQ(::chown(usersHome.path().c_str(), kNobody, kNobody), 0);
    }
    static constexpr uid_t kNobody = 65534;

    static fs::path rootHome() {
        const passwd* root = ::getpwuid(0);
        return root != nullptr ? fs::path(root->pw_dir) : fs::path();
    }

    testsupport::TempDir usersHome;
};

TEST_F(RootFolderRule, OnlyFoldersOfRootsCount) {
    const fs::path theirs = usersHome.path();
    // Missing: its nearest existing ancestor, "/", is root's.
    const fs::path roots = "/qh-missing-folder";
    const auto env = fakeEnvironment({{"HOME", theirs.string()},
                                      {"XDG_DATA_HOME", (theirs / "share").string()},
                                      {"XDG_STATE_HOME", (roots / "state").string()},
                                      {"XDG_CACHE_HOME", (theirs / ".cache").string()},
                                      {"XDG_CONFIG_HOME", (theirs / ".config").string()},
                                      {"XDG_RUNTIME_DIR", (theirs / "run").string()},
                                      {"TMPDIR", (roots / "tmp").string()}});
    using Folder = std::function<fs::path(const platform::UserFolders&)>;
    struct Case {
        const char* name;
        // Holds a pointer to a member function; calling it with a UserFolders runs that getter on
        // it, so one row can test both objects.
        Folder folder;
        fs::path asRoot;
        fs::path asUser;
    };
    // State is the same for both, because its folder counts as root's. Data, cache and config fall
    // back to root's home when their variables are skipped, but runtime has no fallback and
    // becomes empty. Desktop has no variable of its own and follows HOME.
    const Case cases[] = {
        {"data", &platform::UserFolders::data, rootHome() / ".local/share", theirs / "share"},
        {"state", &platform::UserFolders::state, roots / "state", roots / "state"},
        {"cache", &platform::UserFolders::cache, rootHome() / ".cache", theirs / ".cache"},
        {"config", &platform::UserFolders::config, rootHome() / ".config", theirs / ".config"},
        {"runtime", &platform::UserFolders::runtime, fs::path(), theirs / "run"},
        {"desktop", &platform::UserFolders::desktop, rootHome() / "Desktop", theirs / "Desktop"},
    };
    // The flag, not the real user id, decides which rule applies, so both objects can be tested
    // whoever runs the test.
    const platform::UserFolders root(env, true);
    const platform::UserFolders user(env, false);
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder(root), c.asRoot) << c.name;
        EXPECT_EQ(c.folder(user), c.asUser) << c.name;
    }
    // HOME comes first and the XDG variables follow in this fixed order. XDG_STATE_HOME and TMPDIR
    // are not listed, because they lead to a place that counts as root's.
    EXPECT_EQ(root.passedOverVariables(),
              (std::vector<std::string>{"HOME=" + theirs.string(),
                                        "XDG_DATA_HOME=" + (theirs / "share").string(),
                                        "XDG_CACHE_HOME=" + (theirs / ".cache").string(),
                                        "XDG_CONFIG_HOME=" + (theirs / ".config").string(),
                                        "XDG_RUNTIME_DIR=" + (theirs / "run").string()}));
    EXPECT_TRUE(user.passedOverVariables().empty());
}

// Test sandboxes made by root keep working; a temp folder or a desktop of
// another user's is not taken, and nothing is made in their home.
TEST_F(RootFolderRule, RootsOwnSandboxStillCounts) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the sandbox must be root's";
    testsupport::TempDir sandbox;
    fs::create_directories(usersHome / "tmp");
    // SetUp gave away only the home folder itself. This one was made by root afterwards and needs
    // its own change of owner to count as the other user's.
    ASSERT_EQ(::chown((usersHome / "tmp").c_str(), kNobody, kNobody), 0);
    // Points the desktop into the other user's home, so this line has to be skipped and the
    // default below the sandbox used.
    sandbox.write("cfg/user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"" + (usersHome / "Desktop").string() + "\"\n");
    const platform::UserFolders folders(
        fakeEnvironment({{"HOME", sandbox.path().string()},
                         {"XDG_CONFIG_HOME", (sandbox / "cfg").string()},
                         {"XDG_CACHE_HOME", (sandbox / "missing/cache").string()},
                         {"TMPDIR", (usersHome / "tmp").string()}}),
        true);
    // The missing folder counts because the nearest existing one above it, the sandbox, is root's.
    EXPECT_EQ(folders.cache(), sandbox / "missing/cache");
    EXPECT_EQ(folders.desktop(), sandbox / "Desktop");
    EXPECT_EQ(folders.temp(), sandbox / "missing/cache/quornhaven/tmp");
    // The skipped desktop line is not an environment variable, so it is not listed.
    EXPECT_EQ(folders.passedOverVariables(),
              std::vector<std::string>{"TMPDIR=" + (usersHome / "tmp").string()});
    EXPECT_TRUE(fs::is_empty(usersHome / "tmp"));
}

}  // namespace
