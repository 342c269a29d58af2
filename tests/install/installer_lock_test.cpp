// The installer lock: where it lives, that a second opener cannot take it
// while it is held, and what it records for whoever waits on it.
#include "install/installer_lock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using install::InstallerLock;

TEST(InstallerLock, LivesInTheRuntimeFolderElseInTheWorkFolder) {
    EXPECT_EQ(InstallerLock::fileFor("/run/user/1000", "/home/a/.cache/w/P", "P"),
              fs::path("/run/user/1000/P.installer.lock"));
    EXPECT_EQ(InstallerLock::fileFor("", "/home/a/.cache/w/P", "P"),
              fs::path("/home/a/.cache/w/P/P.installer.lock"));
}

// Each Setup opens the file anew; the holder's lock stops the others until
// its last descriptor (its installer's included) is closed.
TEST(InstallerLock, OneHolderAtATime) {
    testsupport::TempDir dir;
    const fs::path file = dir / "P.installer.lock";
    auto first = InstallerLock::open(file);
    auto second = InstallerLock::open(file);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->tryLock());
    EXPECT_FALSE(second->tryLock());
    first.reset();
    EXPECT_TRUE(second->tryLock());
}

TEST(InstallerLock, RecordsThePidAndFolderForTheNextHolder) {
    testsupport::TempDir dir;
    const fs::path file = dir / "P.installer.lock";
    auto lock = InstallerLock::open(file);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->read()) << "an empty file records nothing";
    ASSERT_TRUE(lock->write({0, "/opt/a much longer folder name than the next"}));
    ASSERT_TRUE(lock->write({4242, "/opt/Oskra"}));
    const auto record = InstallerLock::open(file)->read();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, 4242);
    EXPECT_EQ(record->installDir, "/opt/Oskra");
    EXPECT_TRUE(lock->clear());
    EXPECT_EQ(testsupport::fileText(file), "");
    EXPECT_TRUE(fs::exists(file)) << "a waiter may hold the file open";

    for (const char* garbled : {"12x\n/opt/Oskra\n", "12\n\n", "\n/opt/Oskra\n", "12"}) {
        SCOPED_TRACE(garbled);
        std::ofstream(file, std::ios::trunc) << garbled;
        EXPECT_FALSE(lock->read());
    }
}

// A planted link must not send the holder's writes elsewhere.
TEST(InstallerLock, DoesNotFollowALink) {
    testsupport::TempDir dir;
    std::ofstream(dir / "elsewhere") << "keep";
    fs::create_symlink(dir / "elsewhere", dir / "P.installer.lock");
    EXPECT_FALSE(InstallerLock::open(dir / "P.installer.lock"));
    EXPECT_EQ(testsupport::fileText(dir / "elsewhere"), "keep");
}

}  // namespace
