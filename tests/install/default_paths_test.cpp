/*
 * Checks where a package is downloaded to by default and under which folder name. Installers go to
 * the work folder, other packages to a folder of their own on the desktop, and the work folder
 * also serves when the desktop folder is refused. Each test builds a product record, resolves the
 * user's folders from a made-up environment inside a temporary folder, and then compares the
 * chosen path and what was created on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "install/path_rules.h"
#include "install_test_support.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using installtest::Product;

// The file name without its extension, Brevantio_oskra, becomes the name of the desktop folder in
// the tests below.
const std::string kApkExtra = "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.apk";

// A user whose home and configuration live in a fresh folder.
class DefaultPaths : public ::testing::Test {
  protected:
    // Without a home the lookup knows neither variable, so no desktop can be worked out.
    platform::UserFolders folders(bool withHome = true) const {
        std::map<std::string, std::string> values = {
            {"XDG_CONFIG_HOME", (dir / "cfg").string()},
        };
        if (withHome)
            values["HOME"] = (dir / "home").string();
        else
            values.erase("XDG_CONFIG_HOME");
        // The map is captured by copy because the returned object may ask for a variable after
        // this function has ended.
        return platform::UserFolders(
            [values](const std::string& name) -> std::optional<std::string> {
                const auto it = values.find(name);
                if (it == values.end()) return std::nullopt;
                return it->second;
            });
    }
    fs::path work() const { return dir / "work"; }
    fs::path desktop() const { return dir / "home" / "Desktop"; }

    testsupport::TempDir dir;
};

// lstat looks at a link itself and not at its target. A missing folder gives 0, which no expected
// mode here equals; the mask drops the file type and keeps the permission bits.
mode_t modeOf(const fs::path& folder) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(DefaultPaths, InstallerProductsDownloadIntoTheWorkFolder) {
    const auto paths = install::initDefaultPaths(*installtest::record(), folders(), work());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, work());
    EXPECT_EQ(install::productFolderName(*installtest::record()), "Quornhaven Oskra");
}

TEST_F(DefaultPaths, OtherProductsDownloadToTheDesktop) {
    const auto paths = install::initDefaultPaths(
        *installtest::record({.extraDownloadUrl = kApkExtra}), folders(), work());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, desktop() / "Brevantio_oskra");
    // The folder did not exist before the call, so this is the mode it was created with: the
    // owner's access only.
    EXPECT_EQ(modeOf(paths->downloadDir), 0700u);
}

// Without a work folder an installer has no folder at all: the desktop is
// no place for the log of a run that cannot run.
TEST_F(DefaultPaths, NothingWithoutAUsableFolder) {
    // Every row spoils a different precondition, and each must yield no paths at all.
    const struct {
        const char* what;
        Product product;
        bool withHome;
        bool withWork;
    } cases[] = {
        {"not loaded", {.state = ConfigState::Empty}, true, true},
        {"no product named", {.extraDownloadUrl = kApkExtra, .name = ""}, true, true},
        {"no package named",
         {.downloadUrl = "http://h/.apk", .extraDownloadUrl = kApkExtra, .version = ""},
         true,
         true},
        {"an installer without a work folder", {}, true, false},
        {"neither desktop nor work folder", {.extraDownloadUrl = kApkExtra}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::initDefaultPaths(*installtest::record(c.product), folders(c.withHome),
                                            c.withWork ? work() : fs::path()),
                  std::nullopt)
            << c.what;
    }
    // None of the refused cases may leave a desktop folder behind.
    EXPECT_FALSE(fs::exists(desktop()));
}

TEST_F(DefaultPaths, HostileNamesStayInsideTheFolder) {
    const auto record = installtest::record(
        {.downloadUrl = "no-slash", .extraDownloadUrl = kApkExtra, .name = "../../etc"});
    // The slashes in ../../etc turn into underscores, so .._.._etc is a single folder name and
    // cannot climb out of the desktop.
    const auto paths = install::initDefaultPaths(*record, folders(), work());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, desktop() / ".._.._etc");
    EXPECT_EQ(install::productFolderName(*record), ".._.._etc");
}

// A desktop folder others could have prepared is refused, not repaired:
// the package goes to the work folder instead.
TEST_F(DefaultPaths, FoldersOthersCouldHavePreparedAreRefused) {
    const fs::path spot = desktop() / "Brevantio_oskra";
    const auto apk = installtest::record({.extraDownloadUrl = kApkExtra});
    fs::create_directories(dir / "elsewhere");
    // The link's target is private to the owner, so the refusal further down is due to the link
    // and not to an open mode.
    fs::permissions(dir / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);

    fs::create_directories(spot);
    // Set explicitly, since the umask would narrow the mode given at creation.
    fs::permissions(spot, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(install::initDefaultPaths(*apk, folders(), work())->downloadDir, work());
    // The mode is still 0777: the refused folder was left as it was found.
    EXPECT_EQ(modeOf(spot), 0777u);

    fs::remove(spot);
    fs::create_directory_symlink(dir / "elsewhere", spot);
    EXPECT_EQ(install::initDefaultPaths(*apk, folders(), work())->downloadDir, work());
    EXPECT_TRUE(fs::is_symlink(spot));
}

}  // namespace
