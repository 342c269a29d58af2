/*
 * Checks that making a folder writable either succeeds or returns the particular reason why not.
 * The plain cases run in temporary folders. The cases about rights and read-only disks need root,
 * to change user or to mount, and skip themselves otherwise. Since root is not held back by
 * permission bits, the rights case makes the call in a child process that gives up root and hands
 * the answer back as its exit code.
 */
#include "platform/writable_folder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderRefusal;

constexpr uid_t kNobody = 65534;

// The refusal as a user without rights sees it, from a child process.
FolderRefusal refusalAsNobody(const fs::path& folder) {
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
        // An exit code carries only 8 bits, so the enumerators must stay below 255, which marks a
        // failed change of user. _exit keeps the child from running the parent's exit handlers.
        _exit(static_cast<int>(platform::makeWritableFolder(folder)));
    }
    int status = 0;
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {};
    return static_cast<FolderRefusal>(WEXITSTATUS(status));
}

TEST(WritableFolder, MakesAMissingFolderAndItsParents) {
    testsupport::TempDir dir;
    EXPECT_EQ(platform::makeWritableFolder(dir / "a" / "b"), FolderRefusal::None);
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    // Now the folder exists already, which must count as success too.
    EXPECT_EQ(platform::makeWritableFolder(dir / "a" / "b"), FolderRefusal::None);
}

// Each reason the system gives has its own refusal.
TEST(WritableFolder, ARefusalSaysWhy) {
    testsupport::TempDir dir;
    dir.write("file", "x");
    fs::create_symlink(dir / "file", dir / "link");
    // Longer than the 255 bytes that common Linux file systems allow for one name.
    const std::string longName(300, 'n');
    const struct {
        const char* name;
        fs::path folder;
        FolderRefusal refusal;
    } cases[] = {
        {"a file in its place", dir / "file", FolderRefusal::NotAFolder},
        {"a link to a file in its place", dir / "link", FolderRefusal::NotAFolder},
        {"below a file", dir / "file" / "below", FolderRefusal::NotAFolder},
        {"a name too long", dir / longName / "inside", FolderRefusal::NameTooLong},
        {"no name", "", FolderRefusal::CannotCreate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::makeWritableFolder(c.folder), c.refusal) << c.name;
    }
}

TEST(WritableFolder, AFolderTheUserMayNotWriteIsDenied) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can try as another user";
    testsupport::TempDir dir;
    fs::create_directory(dir / "root-only");
    // Others may pass through the outer folder; without that, the refusal would come from here and
    // not from the folder under test.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::permissions(dir / "root-only",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    EXPECT_EQ(refusalAsNobody(dir / "root-only"), FolderRefusal::Denied);
    EXPECT_EQ(refusalAsNobody(dir / "root-only" / "new"), FolderRefusal::Denied);
}

TEST(WritableFolder, AReadOnlyFileSystemIsNamed) {
    testsupport::TempDir dir;
    testsupport::SmallDisk disk(dir / "disk", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Made before the remount, since afterwards nothing can be created; it gives one existing and
    // one missing folder to try.
    std::filesystem::create_directory(dir / "disk" / "existing");
    ASSERT_EQ(mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(platform::makeWritableFolder(dir / "disk" / "existing"), FolderRefusal::ReadOnly);
    EXPECT_EQ(platform::makeWritableFolder(dir / "disk" / "new"), FolderRefusal::ReadOnly);
}

}  // namespace
