#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "install/path_rules.h"
#include "install_test_support.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using installtest::Product;

const std::string kApkExtra = "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.apk";

// A user whose temp folder, home and configuration live in a fresh folder.
class DefaultPaths : public ::testing::Test {
  protected:
    DefaultPaths() { fs::create_directories(dir / "tmp"); }

    platform::UserFolders folders(bool withHome = true, bool withTemp = true) const {
        std::map<std::string, std::string> values = {
            {"XDG_CONFIG_HOME", (dir / "cfg").string()},
            {"TMPDIR", (dir / (withTemp ? "tmp" : "no-tmp")).string()},
        };
        if (withHome)
            values["HOME"] = (dir / "home").string();
        else
            values.erase("XDG_CONFIG_HOME");
        return platform::UserFolders(
            [values](const std::string& name) -> std::optional<std::string> {
                const auto it = values.find(name);
                if (it == values.end()) return std::nullopt;
                return it->second;
            });
    }
    fs::path temp() const { return fs::canonical(dir / "tmp"); }
    fs::path desktop() const { return dir / "home" / "Desktop"; }

    testsupport::TempDir dir;
};

mode_t modeOf(const fs::path& folder) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(DefaultPaths, InstallerProductsDownloadToTheTempFolder) {
    const auto paths = install::initDefaultPaths(*installtest::record(), folders());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, temp() / "Brevantio_oskra");
    EXPECT_EQ(install::productFolderName(*installtest::record()), "Quornhaven Oskra");
    EXPECT_EQ(modeOf(paths->downloadDir), 0700u);
}

TEST_F(DefaultPaths, OtherProductsDownloadToTheDesktop) {
    const auto paths =
        install::initDefaultPaths(*installtest::record({.extraDownloadUrl = kApkExtra}), folders());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, desktop() / "Brevantio_oskra");
    EXPECT_TRUE(fs::is_directory(paths->downloadDir));
}

TEST_F(DefaultPaths, InstallerProductsUseTheDesktopWithoutATempFolder) {
    const auto paths =
        install::initDefaultPaths(*installtest::record(), folders(true, /*withTemp=*/false));
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, desktop() / "Brevantio_oskra");
}

TEST_F(DefaultPaths, NothingWithoutAUsableFolder) {
    const struct {
        const char* what;
        Product product;
        bool withHome;
        bool withTemp;
    } cases[] = {
        {"not loaded", {.state = ConfigState::Empty}, true, true},
        {"no desktop", {.extraDownloadUrl = kApkExtra}, false, true},
        {"neither temp nor desktop", {}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::initDefaultPaths(*installtest::record(c.product),
                                            folders(c.withHome, c.withTemp)),
                  std::nullopt)
            << c.what;
    }
    EXPECT_FALSE(fs::exists(temp() / "Brevantio_oskra"));
    EXPECT_FALSE(fs::exists(desktop()));
}

TEST_F(DefaultPaths, HostileNamesStayInsideTheFolder) {
    const auto record = installtest::record({.downloadUrl = "no-slash", .name = "../../etc"});
    const auto paths = install::initDefaultPaths(*record, folders());
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->downloadDir, temp() / ".._.._etc");
    EXPECT_EQ(install::productFolderName(*record), ".._.._etc");
}

TEST_F(DefaultPaths, FoldersOthersCouldHavePreparedAreRefused) {
    const fs::path spot = temp() / "Brevantio_oskra";
    fs::create_directories(dir / "elsewhere");
    fs::permissions(dir / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);

    fs::create_directory(spot);
    fs::permissions(spot, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(install::initDefaultPaths(*installtest::record(), folders()), std::nullopt);
    EXPECT_EQ(modeOf(spot), 0777u);  // refused, not repaired

    fs::remove(spot);
    fs::create_directory_symlink(dir / "elsewhere", spot);
    EXPECT_EQ(install::initDefaultPaths(*installtest::record(), folders()), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(spot));
}

}  // namespace

namespace {

TEST_F(DefaultPaths, WorkFolderIsThePrivateTempFolderOfThePackage) {
    const auto record = installtest::record();
    const auto work = install::prepareWorkFolder(*record, folders());
    ASSERT_TRUE(work);
    EXPECT_EQ(*work, install::initDefaultPaths(*record, folders())->downloadDir);
    EXPECT_EQ(modeOf(*work), 0700u);
    EXPECT_FALSE(install::prepareWorkFolder(*record, folders(true, /*withTemp=*/false)));
}

}  // namespace
