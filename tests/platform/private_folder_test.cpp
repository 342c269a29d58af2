#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class PrivateFolder : public ::testing::Test {
  protected:
    fs::path folderWithMode(const std::string& name, fs::perms mode) {
        const fs::path folder = dir / name;
        fs::create_directory(folder);
        fs::permissions(folder, mode, fs::perm_options::replace);
        return folder;
    }

    testsupport::TempDir dir;
};

TEST_F(PrivateFolder, CreatesAMissingFolderAndItsParents) {
    const fs::path folder = dir / "a" / "b" / "download";
    EXPECT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_TRUE(platform::ensurePrivateFolder(dir / "trailing" / ""));
    EXPECT_EQ(modeOf(dir / "trailing"), 0700u);
}

TEST_F(PrivateFolder, ExistingFoldersCountByWhoMayWrite) {
    using P = fs::perms;
    const struct {
        const char* name;
        fs::perms mode;
        bool accepted;
    } cases[] = {
        {"owner-only", P::owner_all, true},
        {"readable-by-all",
         P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec, true},
        {"group-writable", P::owner_all | P::group_all, false},
        {"world-writable", P::all, false},
        {"sticky-world-writable", P::all | P::sticky_bit, false},
        {"others-write-only", P::owner_all | P::others_write, false},
    };
    for (const auto& c : cases) {
        const fs::path folder = folderWithMode(c.name, c.mode);
        EXPECT_EQ(platform::ensurePrivateFolder(folder), c.accepted) << c.name;
        EXPECT_EQ(modeOf(folder), static_cast<mode_t>(c.mode)) << c.name << " was changed";
    }
}

TEST_F(PrivateFolder, OnlyRealFoldersCount) {
    const fs::path target = folderWithMode("target", fs::perms::owner_all);
    fs::create_directory_symlink(target, dir / "link");
    dir.write("file", "x");

    EXPECT_FALSE(platform::ensurePrivateFolder(dir / "link"));
    EXPECT_FALSE(platform::ensurePrivateFolder(dir / "link" / ""));
    EXPECT_FALSE(platform::ensurePrivateFolder(dir / "file"));
    EXPECT_FALSE(platform::ensurePrivateFolder(dir / "file" / "below"));
    EXPECT_FALSE(platform::ensurePrivateFolder(""));
}

TEST_F(PrivateFolder, AFolderOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    const fs::path folder = folderWithMode("given-away", fs::perms::owner_all);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(platform::ensurePrivateFolder(folder));
}

}  // namespace
