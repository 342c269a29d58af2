/*
 * Checks the arithmetic of a row of pictures 650 wide against fixed numbers. Dots 0, 1 and 2 stand
 * for positions 1, 2 and 0, so the two numberings must not be mixed. slideTransition turns a pair
 * of positions into start and end offsets, and frameOffset divides that distance into 25 frames.
 */
#include "install/slide_rules.h"

#include <gtest/gtest.h>

#include "install/installer_kind.h"

namespace {

using install::slideTransition;

TEST(SlideRules, TheTimerSelectsTheDotAfterTheShownPicture) {
    // position -> dot with three dots, and with two.
    EXPECT_EQ(install::dotForTick(1, 3), 1);
    EXPECT_EQ(install::dotForTick(2, 3), 2);
    EXPECT_EQ(install::dotForTick(0, 3), 0);
    // Position 2 shows dot 1, so with two dots the next one wraps to 0.
    EXPECT_EQ(install::dotForTick(2, 2), 0);
    EXPECT_EQ(install::dotForTick(1, 1), 0);
    EXPECT_EQ(install::positionOfDot(0), 1);
    EXPECT_EQ(install::positionOfDot(1), 2);
    EXPECT_EQ(install::positionOfDot(2), 0);
    EXPECT_EQ(install::positionOfDot(3), std::nullopt);
    EXPECT_EQ(install::positionOfDot(-1), std::nullopt);
}

TEST(SlideRules, TransitionTable) {
    const int W = 650;
    // Last to first runs forward onto the repeated first picture: 0 -> 1 of three ends at 3 * W, 2
    // -> 1 of two at 2 * W. With three, 2 -> 1 slides back to 0.
    const struct {
        int from, to, count;
        std::optional<std::pair<int, int>> offsets;
    } cases[] = {
        {0, 1, 3, {{2 * W, 3 * W}}}, {0, 2, 3, {{2 * W, W}}}, {1, 0, 3, {{0, 2 * W}}},
        {1, 2, 3, {{0, W}}},         {2, 0, 3, {{W, 2 * W}}}, {2, 1, 3, {{W, 0}}},
        {2, 1, 2, {{W, 2 * W}}},     {1, 1, 3, std::nullopt}, {2, 2, 3, std::nullopt},
        {1, 2, 1, std::nullopt},     {3, 1, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " of " +
                     std::to_string(c.count));
        const auto transition = slideTransition(c.from, c.to, c.count);
        // Stops the test on a mismatch, so both optionals hold a value when they are dereferenced
        // below.
        ASSERT_EQ(transition.has_value(), c.offsets.has_value());
        if (!transition) continue;
        EXPECT_EQ(transition->code, c.from * 10 + c.to);
        EXPECT_EQ(std::make_pair(transition->startX, transition->endX), *c.offsets);
    }
}

TEST(SlideRules, FramesStepByAWholeTwentyFifthOfTheWay) {
    const auto forward = *slideTransition(1, 2, 3);
    EXPECT_EQ(install::frameOffset(forward, 1), 26);
    EXPECT_EQ(install::frameOffset(forward, 25), 650);
    const auto back = *slideTransition(2, 1, 3);
    EXPECT_EQ(install::frameOffset(back, 1), 624);
    EXPECT_EQ(install::frameOffset(back, 25), 0);
    // Two widths in 25 frames make 52 a frame, and 12 * 52 = 624.
    const auto long_way = *slideTransition(1, 0, 3);
    EXPECT_EQ(install::frameOffset(long_way, 12), 624);
    EXPECT_EQ(install::repeatedFirstOffset(3), 1950);
    EXPECT_EQ(install::repeatedFirstOffset(2), 1300);
}

TEST(SlideRules, Captions) {
    // Only the first {n} becomes a line break; later ones stay as text.
    EXPECT_EQ(install::captionText("Recover{n}your files{n}now"), "Recover\nyour files{n}now");
    EXPECT_EQ(install::captionText("plain"), "plain");
}

TEST(SlideRules, OneProductHasWhiteCaptions) {
    for (const auto& [softwareId, white] :
         {std::pair{10, true}, std::pair{0, false}, std::pair{6, false}, std::pair{105, false}}) {
        EXPECT_EQ(install::hasWhiteCaptions(softwareId), white) << softwareId;
    }
}

// This build's installer is an Inno Setup one, whose installs take longer.
TEST(SlideRules, ThisBuildsSlidesMoveEverySevenSeconds) {
    // Depends on the build's own constant, so building for Nsis would fail here.
    EXPECT_EQ(install::slideInterval(install::kInstallerKind), 7000);
    EXPECT_EQ(install::slideInterval(install::InstallerKind::Nsis), 3000);
}

}  // namespace
