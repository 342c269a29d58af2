/*
 * Checks the making of folders that only their owner can write to, on real folders with chosen
 * modes and owners. ensurePrivateFolder answers yes or no, makePrivateFolder gives the reason for
 * a refusal, and makeFreshPrivateFolder makes a new, uniquely named folder below a given root. An
 * existing folder is judged as it stands and its mode is left alone. Checks that need a folder of
 * another user or a noexec mount run only as root.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/noexec_mount.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderRefusal;

// Uses lstat, so a link would show its own mode and not its target's. A missing path gives 0,
// which equals none of the modes expected below.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class PrivateFolder : public ::testing::Test {
  protected:
    fs::path folderWithMode(const std::string& name, fs::perms mode) {
        const fs::path folder = dir / name;
        fs::create_directory(folder);
        // Sets the mode in a second step, because the umask cuts down the one a new folder gets.
        fs::permissions(folder, mode, fs::perm_options::replace);
        return folder;
    }

    testsupport::TempDir dir;
};

TEST_F(PrivateFolder, CreatesAMissingFolderAndItsParents) {
    const fs::path folder = dir / "a" / "b" / "download";
    EXPECT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    // The second call meets the folder made by the first and must accept it. A trailing slash, as
    // in the next check, must not get in the way.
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
        // Holds for refused folders as well: 0777 stays 0777 and is not tightened.
        EXPECT_EQ(modeOf(folder), static_cast<mode_t>(c.mode)) << c.name << " was changed";
    }
}

TEST_F(PrivateFolder, OnlyRealFoldersCount) {
    const fs::path target = folderWithMode("target", fs::perms::owner_all);
    fs::create_directory_symlink(target, dir / "link");
    dir.write("file", "x");

    EXPECT_FALSE(platform::ensurePrivateFolder(dir / "link"));
    // With a trailing slash the system would follow the link to its target, so this form has to be
    // refused as well.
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

TEST_F(PrivateFolder, ARefusalSaysWhy) {
    using P = fs::perms;
    const fs::path target = folderWithMode("target", P::owner_all);
    fs::create_directory_symlink(target, dir / "link");
    dir.write("file", "x");
    folderWithMode("open", P::all);
    // Without write permission an ordinary user can make nothing in it, which the last check
    // relies on.
    folderWithMode("locked", P::owner_read | P::owner_exec);
    // The name of 300 characters exceeds the 255 bytes that Linux file systems commonly allow.
    const struct {
        fs::path folder;
        FolderRefusal refusal;
    } cases[] = {
        {dir / "target", FolderRefusal::None},
        {dir / "open", FolderRefusal::OpenToOthers},
        {dir / "link", FolderRefusal::NotAFolder},
        {dir / "file", FolderRefusal::NotAFolder},
        {dir / "file" / "below", FolderRefusal::NotAFolder},
        {dir / std::string(300, 'n'), FolderRefusal::NameTooLong},
        {"", FolderRefusal::CannotCreate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::makePrivateFolder(c.folder).refusal, c.refusal) << c.folder;
    }
    // Root may write anywhere.
    if (geteuid() != 0) {
        EXPECT_EQ(platform::makePrivateFolder(dir / "locked" / "inside").refusal,
                  FolderRefusal::Denied);
    }
}

TEST_F(PrivateFolder, AFreshFolderIsMadeOnlyWhereNobodyCanTakeItAway) {
    using P = fs::perms;
    // In a sticky folder only an entry's owner, the folder's owner or root can rename or delete
    // it. A shared root with the sticky bit therefore will do here, though ensurePrivateFolder
    // refuses such a folder as private itself.
    const struct {
        const char* root;
        fs::perms mode;
        FolderRefusal refusal;
    } cases[] = {
        {"own", P::owner_all, FolderRefusal::None},
        {"readable", P::owner_all | P::group_read | P::others_read | P::others_exec,
         FolderRefusal::None},
        {"sticky-shared", P::all | P::sticky_bit, FolderRefusal::None},
        {"open-shared", P::all, FolderRefusal::OpenToOthers},
        {"group-shared", P::owner_all | P::group_all, FolderRefusal::OpenToOthers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const fs::path root = folderWithMode(c.root, c.mode);
        const platform::FreshFolder first = platform::makeFreshPrivateFolder(root, "qh-");
        EXPECT_EQ(first.check.refusal, c.refusal);
        if (c.refusal != FolderRefusal::None) {
            // A refusal names the root it concerns and leaves nothing behind in it.
            EXPECT_EQ(first.folder, root);
            EXPECT_TRUE(fs::is_empty(root));
            continue;
        }
        EXPECT_EQ(first.folder.parent_path(), root);
        EXPECT_TRUE(first.folder.filename().string().starts_with("qh-"));
        EXPECT_EQ(modeOf(first.folder), 0700u);
        const platform::FreshFolder second = platform::makeFreshPrivateFolder(root, "qh-");
        // The same prefix twice must give two folders, so part of the name has to change between
        // calls.
        EXPECT_NE(second.folder, first.folder);
        EXPECT_TRUE(second.check.usable());
    }
    dir.write("file", "x");
    EXPECT_EQ(platform::makeFreshPrivateFolder(dir / "file", "qh-").check.refusal,
              FolderRefusal::NotAFolder);
    EXPECT_EQ(platform::makeFreshPrivateFolder(dir / "missing", "qh-").check.refusal,
              FolderRefusal::CannotCreate);
}

TEST_F(PrivateFolder, AFolderOfAnotherUserSaysWhose) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    const fs::path folder = folderWithMode("given", fs::perms::owner_all);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const platform::FolderCheck check = platform::makePrivateFolder(folder);
    EXPECT_EQ(check.refusal, FolderRefusal::OtherOwner);
    EXPECT_EQ(check.owner, 65534u);
    // Even root, who could write there, makes nothing below a folder of another user, since that
    // user could take it away.
    const platform::FreshFolder fresh = platform::makeFreshPrivateFolder(folder, "qh-");
    EXPECT_EQ(fresh.check.refusal, FolderRefusal::OtherOwner);
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(PrivateFolder, ProgramsRunOnlyWhereTheFileSystemAllowsThem) {
    EXPECT_TRUE(platform::allowsPrograms(dir.path()));
    EXPECT_FALSE(platform::allowsPrograms(dir / "missing"));
    if (geteuid() != 0) GTEST_SKIP() << "mounting a noexec file system needs root";
    const testsupport::NoexecMount noexec(dir / "noexec");
    if (!noexec.mounted()) GTEST_SKIP() << "this system lets no tmpfs be mounted here";
    const fs::path folder = dir / "noexec" / "work";
    // Being private and allowing programs are separate questions: this folder passes the first
    // check and fails the second.
    EXPECT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_FALSE(platform::allowsPrograms(folder));
    EXPECT_FALSE(platform::allowsPrograms(dir / "noexec"));
}

}  // namespace
