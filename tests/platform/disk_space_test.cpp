#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(DiskSpace, AnExistingFolder) {
    testsupport::TempDir dir;
    const auto space = platform::diskSpace(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalFree, 0u);
    EXPECT_LE(space->availableToUser, space->totalFree);
}

// /proc reports no free blocks at all, unlike the root file system, so the
// answer shows which file system was examined.
TEST(DiskSpace, AMissingFolderCountsItsNearestExistingAncestor) {
    testsupport::TempDir dir;
    const auto below = platform::diskSpace(dir / "not" / "yet" / "there");
    ASSERT_TRUE(below);
    EXPECT_GT(below->totalFree, 0u);

    const auto inProc = platform::diskSpace("/proc/no/such/folder");
    ASSERT_TRUE(inProc);
    EXPECT_EQ(inProc->totalFree, 0u);
    EXPECT_EQ(inProc->availableToUser, 0u);
}

TEST(DiskSpace, NothingWithoutAnAncestor) {
    EXPECT_EQ(platform::diskSpace(""), std::nullopt);
    EXPECT_EQ(platform::diskSpace("no-such-relative-folder/below"), std::nullopt);
}

}  // namespace
