// Where a window that changed its size may go: wholly inside the screen's
// available area, moved no further than needed.
#include "skin/toolkit/window_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, AWindowMovesUpAndLeftOnlyAsFarAsItMust) {
    const QRect area(0, 30, 1366, 738);  // a 768-pixel screen below a 30-pixel panel
    const struct {
        QRect window;
        QPoint placed;
    } cases[] = {
        {{358, 204, 650, 360}, {358, 204}},  // inside: stays
        {{358, 300, 650, 560}, {358, 208}},  // grown below the bottom: up by the overhang
        {{900, 300, 650, 560}, {716, 208}},  // over the right and bottom edges
        {{-20, 10, 650, 360}, {0, 30}},      // above and left of the area
        {{100, 100, 650, 900}, {100, 30}},   // taller than the area: its top stays in it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x() << "," << c.window.y());
        const QRect placed = skin::insideArea(c.window, area);
        EXPECT_EQ(placed.topLeft(), c.placed);
        EXPECT_EQ(placed.size(), c.window.size());
    }
}

}  // namespace
