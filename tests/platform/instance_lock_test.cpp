/*
 * Checks that a named lock in a folder is held by one process at a time and is released with its
 * holder. Contention is tested from a forked child, which hands its result back through its exit
 * code. The remaining tests take the lock in the test process and look at awkward names and
 * folders.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {
using platform::InstanceLock;

// Result of taking the lock in a separate process, as a second program would.
InstanceLock::Result resultInChildProcess(const std::string& name,
                                          const std::filesystem::path& dir) {
    // The child leaves through _exit, so it doesn't run the destructors of the parent's objects it
    // has copies of, such as the temporary folder. Adding 10 keeps a result apart from ordinary
    // exit codes: a result of 1 leaves as 11 and is turned back into 1.
    const pid_t pid = fork();
    if (pid == 0) {
        InstanceLock lock(name, dir);
        _exit(10 + static_cast<int>(lock.result()));
    }
    int status = 0;
    if (pid == -1 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) < 10) {
        ADD_FAILURE() << "the child process did not report a result";
        return InstanceLock::Result::Failed;
    }
    return static_cast<InstanceLock::Result>(WEXITSTATUS(status) - 10);
}

TEST(InstanceLock, SecondProcessWithSameNameIsTold) {
    testsupport::TempDir dir;
    InstanceLock first("KLD_Downloader_135", dir.path());
    ASSERT_EQ(first.result(), InstanceLock::Result::Acquired);
    EXPECT_EQ(resultInChildProcess("KLD_Downloader_135", dir.path()),
              InstanceLock::Result::AlreadyExists);
    // Another name in the same folder is a lock of its own.
    EXPECT_EQ(resultInChildProcess("KLD_Downloader_136", dir.path()),
              InstanceLock::Result::Acquired);
}

TEST(InstanceLock, ReleasedWhenHolderEnds) {
    testsupport::TempDir dir;
    { InstanceLock first("KLD_Downloader_1", dir.path()); }
    EXPECT_EQ(resultInChildProcess("KLD_Downloader_1", dir.path()), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, SlashInNameStaysInsideTheFolder) {
    testsupport::TempDir dir;
    InstanceLock lock("../escape", dir.path());
    EXPECT_EQ(lock.result(), InstanceLock::Result::Acquired);
    EXPECT_EQ(lock.file().parent_path(), dir.path());
}

TEST(InstanceLock, PlantedSymlinkIsNotFollowed) {
    testsupport::TempDir dir;
    // The link's target does not exist, so opening the lock file through the link would create it;
    // the last check shows that this did not happen.
    std::filesystem::create_symlink(dir / "target", dir / "KLD_Downloader_2.lock");
    InstanceLock lock("KLD_Downloader_2", dir.path());
    EXPECT_EQ(lock.result(), InstanceLock::Result::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

TEST(InstanceLock, MissingFolderFails) {
    testsupport::TempDir dir;
    InstanceLock lock("x", dir / "missing");
    EXPECT_EQ(lock.result(), InstanceLock::Result::Failed);
    // No lock folder of the user's could be found.
    EXPECT_EQ(InstanceLock("x", {}).result(), InstanceLock::Result::Failed);
}

}  // namespace
