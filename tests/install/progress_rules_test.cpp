/*
 * Checks that download progress fills the bar from a start that depends on the type and stays
 * within 0 to 90.
 */
#include "install/progress_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ProgressPercent, DownloadFillsItsPartOfTheBar) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Type 3 starts at 10 and spreads the download over the next 80: half of it gives 10 + 0.5 *
    // 80 = 50. Type 1 starts at 0, so half gives 0.5 * 90 = 45.
    const struct {
        std::int64_t downloaded;
        std::int64_t total;
        std::int32_t type;
        float percent;
    } cases[] = {
        {0, 1000, 3, 10.0f},
        {500, 1000, 3, 50.0f},
        {1000, 1000, 3, 90.0f},
        {0, 1000, 1, 0.0f},
        {500, 1000, 1, 45.0f},
        {1000, 1000, 2, 90.0f},
        {1, 3, 1, 30.0f},
        // Without a total the bar stays at its start.
        {500, 0, 3, 10.0f},
        {500, -1, 1, 0.0f},
        // Never negative, never past the download's end.
        {-500, 1000, 1, 0.0f},
        {-1000, 1000, 3, 0.0f},
        {kMax, 1, 1, 90.0f},
        {std::numeric_limits<std::int64_t>::min(), 1, 3, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(install::progressPercent(c.downloaded, c.total, c.type), c.percent)
            << c.downloaded << "/" << c.total << " type " << c.type;
    }
}

}  // namespace
