// How containers place their children, checked on shown windows (hidden
// widgets get their resize events only when shown).
#include <gtest/gtest.h>

#include <QScrollBar>

#include "skin/toolkit/skin_container.h"
#include "skin_test_support.h"

namespace {

using skintest::placeOf;
using skintest::windowFrom;

// Builds a window from `size` ("width,height") and the markup of its children. The caller owns the
// result and has to keep it while reading places from it. The direction is set before show(), so
// the first layout the children get already runs the requested way.
std::unique_ptr<skintest::RecordingWindow> shownWindow(
    const std::string& size, const std::string& body,
    Qt::LayoutDirection direction = Qt::LeftToRight) {
    // Both strings go into the XML unescaped, so callers must pass well-formed markup.
    auto window = windowFrom("<Window size=\"" + size + "\">" + body + "</Window>");
    window->setLayoutDirection(direction);
    window->show();
    return window;
}

// Where a named control is expected, as left, top, width and height. Nested controls are given in
// window coordinates, not relative to their layout: x in the test of fixed sizes below is expected
// at y 120 because its row starts there.
struct Place {
    const char* name;
    QRect rect;
};

// One window and the places to check in it. A control missing from `places` goes unchecked, as the
// hidden h does; its effect shows in where a and b end up.
struct LayoutCase {
    const char* what;
    const char* size;
    const char* body;
    std::vector<Place> places;
};

// Rows and columns follow one sum: take the inset, the paddings, the childpadding gaps and the
// fixed sizes from the length, then divide the rest among the children without a fixed size. In
// the row of 300, 5 + 50 + 10 + 10 + 60 = 135 is taken, so b gets 165 and starts at 5 + 50 + 10 =
// 65.
TEST(SkinLayout, ChildrenGetFixedSizesPaddingAndInsetFirstAndShareTheRest) {
    // Padding and inset are written left, top, right, bottom. Padding 5,6,7,8 around a height of
    // 30 uses 6 + 30 + 8 = 44 of a column of 100, so the next child starts at 44 and gets 56, and
    // the width shrinks to 100 - 5 - 7 = 88. Fixed sizes are not squeezed when they exceed the
    // room: two heights of 40 in a column of 50 leave b with 0 and let c run to 80, past the
    // bottom edge.
    const LayoutCase cases[] = {
        {"fixed heights first, the rest shared",
         "100,200",
         R"(<VerticalLayout><Control name="a"/><Control name="b" height="50"/><Control name="c"/></VerticalLayout>)",
         {{"a", {0, 0, 100, 75}}, {"b", {0, 75, 100, 50}}, {"c", {0, 125, 100, 75}}}},
        {"padding and childpadding in a row",
         "300,40",
         R"(<HorizontalLayout childpadding="10"><Control name="a" width="50" padding="5,0,0,0"/>
            <Control name="b"/><Control name="c" width="60"/></HorizontalLayout>)",
         {{"a", {5, 0, 50, 40}}, {"b", {65, 0, 165, 40}}, {"c", {240, 0, 60, 40}}}},
        {"inset",
         "200,100",
         R"(<VerticalLayout inset="10,20,30,40"><Control name="a"/></VerticalLayout>)",
         {{"a", {10, 20, 160, 40}}}},
        {"padding on every side in a column",
         "100,100",
         R"(<VerticalLayout><Control name="a" height="30" padding="5,6,7,8"/><Control name="b"/></VerticalLayout>)",
         {{"a", {5, 6, 88, 30}}, {"b", {0, 44, 100, 56}}}},
        {"a fixed width in a column keeps to the left",
         "100,100",
         R"(<VerticalLayout><Control name="a" width="30" height="20"/></VerticalLayout>)",
         {{"a", {0, 0, 30, 20}}}},
        {"a fixed height is centred in a row unless padding places it",
         "100,40",
         R"(<HorizontalLayout><Control name="a" width="20" height="10"/>
            <Control name="b" width="20" height="10" padding="0,4,0,0"/></HorizontalLayout>)",
         {{"a", {0, 15, 20, 10}}, {"b", {20, 4, 20, 10}}}},
        {"nested layouts",
         "200,100",
         R"(<HorizontalLayout><VerticalLayout width="50" inset="5,5,5,5"><Control name="a"/>
            <Control name="b" height="20"/></VerticalLayout><Control name="c"/></HorizontalLayout>)",
         {{"a", {5, 5, 40, 70}}, {"b", {5, 75, 40, 20}}, {"c", {50, 0, 150, 100}}}},
        {"floating controls take no room",
         "100,100",
         R"(<VerticalLayout><Control name="a"/><Control name="f" float="true" pos="10,20,50,80"/></VerticalLayout>)",
         {{"a", {0, 0, 100, 100}}, {"f", {10, 20, 40, 60}}}},
        {"a Container stacks its children",
         "100,80",
         R"(<Container><Control name="a"/><Control name="b" padding="1,2,3,4"/></Container>)",
         {{"a", {0, 0, 100, 80}}, {"b", {1, 2, 96, 74}}}},
        {"a control hidden by the layout takes no room",
         "100,100",
         R"(<VerticalLayout><Control name="a"/><Control name="h" height="30" visible="false"/>
            <Control name="b"/></VerticalLayout>)",
         {{"a", {0, 0, 100, 50}}, {"b", {0, 50, 100, 50}}}},
        {"with more fixed than room the others get nothing",
         "100,50",
         R"(<VerticalLayout><Control name="a" height="40"/><Control name="b"/><Control name="c" height="40"/></VerticalLayout>)",
         {{"a", {0, 0, 100, 40}}, {"b", {0, 40, 100, 0}}, {"c", {0, 40, 100, 40}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case, so no case sees sizes left by another.
        const auto window = shownWindow(c.size, c.body);
        // A misplaced control does not stop the loop, so the others are still reported and show
        // how the room was divided.
        for (const Place& place : c.places)
            EXPECT_EQ(placeOf(*window, place.name), place.rect) << place.name;
    }
}

// 100 does not divide by 3, so the heights must be 33, 33 and 34 in some order. Which child gets
// the odd pixel is left open, but the three must touch and fill the column to its last pixel.
TEST(SkinLayout, SharedRoomIsSplitWithoutGaps) {
    const auto window = shownWindow(
        "100,100",
        R"(<VerticalLayout><Control name="a"/><Control name="b"/><Control name="c"/></VerticalLayout>)");
    const QRect a = placeOf(*window, "a");
    const QRect b = placeOf(*window, "b");
    const QRect c = placeOf(*window, "c");
    EXPECT_EQ(a.top(), 0);
    // QRect::bottom() is top + height - 1, the last row inside the rectangle, hence the + 1 and,
    // for the end of a column of 100, the 99.
    EXPECT_EQ(b.top(), a.bottom() + 1);
    EXPECT_EQ(c.top(), b.bottom() + 1);
    EXPECT_EQ(c.bottom(), 99);
    for (const QRect& r : {a, b, c}) EXPECT_TRUE(r.height() == 33 || r.height() == 34) << r;
}

// Right to left mirrors the whole row, inset included. b gets 300 - 10 - 20 - 100 = 170 either
// way. Mirrored, the left inset of 10 lies on the right, so a starts at 300 - 10 - 100 = 190 and b
// at 190 - 170 = 20.
TEST(SkinLayout, RowsReadFromTheRightInRightToLeftLanguages) {
    // Because the side insets differ, a layout that reversed the order but not the inset would
    // fail: it would put a at 300 - 20 - 100 = 180.
    const char* row = R"(<HorizontalLayout inset="10,0,20,0"><Control name="a" width="100"/>
                         <Control name="b"/></HorizontalLayout>)";
    const auto ltr = shownWindow("300,40", row);
    EXPECT_EQ(placeOf(*ltr, "a"), QRect(10, 0, 100, 40));
    EXPECT_EQ(placeOf(*ltr, "b"), QRect(110, 0, 170, 40));
    const auto rtl = shownWindow("300,40", row, Qt::RightToLeft);
    EXPECT_EQ(placeOf(*rtl, "a"), QRect(190, 0, 100, 40));
    EXPECT_EQ(placeOf(*rtl, "b"), QRect(20, 0, 170, 40));
}

TEST(SkinLayout, HidingAChildGivesItsRoomToTheOthers) {
    const auto window = shownWindow(
        "100,200",
        R"(<VerticalLayout><Control name="a"/><Control name="b" height="50"/><Control name="c"/></VerticalLayout>)");
    // The steps build on each other in one window, so their order matters. With c hidden, a gets
    // 200 - 50 = 150; with b hidden too, all 200; c back makes it 100 each; b back takes its 50
    // again and leaves 75 each.
    const struct {
        const char* name;
        bool visible;
        int a, b, c;  // heights; -1: hidden
    } steps[] = {
        {"c", false, 150, 50, -1},
        {"b", false, 200, -1, -1},
        {"c", true, 100, -1, 100},
        {"b", true, 75, 50, 75},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.visible ? "show " : "hide ") + step.name);
        window->setControlVisible(step.name, step.visible);
        EXPECT_EQ(window->isControlVisible(step.name), step.visible);
        // Visible children are stacked from 0 downwards, so the expected top is the sum of the
        // heights above.
        int top = 0;
        const std::pair<const char*, int> heights[] = {{"a", step.a}, {"b", step.b}, {"c", step.c}};
        for (const auto& [name, height] : heights) {
            // A hidden child has no place to check and adds nothing to `top`.
            if (height < 0) continue;
            EXPECT_EQ(placeOf(*window, name), QRect(0, top, 100, height)) << name;
            top += height;
        }
    }
}

TEST(SkinLayout, FixedSizesSetFromCodeLayTheContainerOutAgain) {
    const auto window = shownWindow("100,200", R"(<VerticalLayout>
            <Control name="a" height="50"/>
            <HorizontalLayout name="row"><Control name="x" width="10"/><Control name="y"/></HorizontalLayout>
          </VerticalLayout>)");
    EXPECT_EQ(placeOf(*window, "row"), QRect(0, 50, 100, 150));

    window->setControlFixedHeight("a", 120);
    // Changing a reaches one level further down: the row now starts at 120 with 200 - 120 = 80
    // left, and x and y inside it must follow.
    EXPECT_EQ(placeOf(*window, "a"), QRect(0, 0, 100, 120));
    EXPECT_EQ(placeOf(*window, "x"), QRect(0, 120, 10, 80));
    EXPECT_EQ(placeOf(*window, "y"), QRect(10, 120, 90, 80));

    // Only the split inside the row changes: y starts at 60 and gets 100 - 60 = 40.
    window->setControlFixedWidth("x", 60);
    EXPECT_EQ(placeOf(*window, "y"), QRect(60, 120, 40, 80));

    // 0 makes a control share the room again.
    window->setControlFixedHeight("a", 0);
    EXPECT_EQ(placeOf(*window, "a"), QRect(0, 0, 100, 100));
    EXPECT_EQ(placeOf(*window, "row"), QRect(0, 100, 100, 100));

    // A new window size keeps the sizes set from code: x is still 60 wide, so y gets 160 - 60 =
    // 100, while a and the row halve the 300 between them.
    window->setSkinSize(QSize(160, 300));
    EXPECT_EQ(placeOf(*window, "row"), QRect(0, 150, 160, 150));
    EXPECT_EQ(placeOf(*window, "y"), QRect(60, 150, 100, 150));
}

// Pages count from 0 in markup order, and the selected one fills the layout within its inset: 100
// - 2 - 2 = 96. The padding of 1 on each side of p2 takes that to 94, starting at 3,3.
TEST(SkinLayout, ATabLayoutShowsOnlyItsSelectedPage) {
    const auto window =
        shownWindow("100,100", R"(<TabLayout name="tabs" selectedid="1" inset="2,2,2,2">
            <Control name="p0"/>
            <VerticalLayout name="p1"><Control name="inner"/></VerticalLayout>
            <Control name="p2" padding="1,1,1,1"/>
          </TabLayout>)");
    // The visible pages in markup order. Comparing the whole list catches a page left showing as
    // well as one that failed to appear.
    auto shown = [&] {
        std::vector<std::string> pages;
        for (const char* page : {"p0", "p1", "p2"}) {
            if (window->isControlVisible(page)) pages.push_back(page);
        }
        return pages;
    };
    EXPECT_EQ(window->selectedTab("tabs"), 1);
    EXPECT_EQ(shown(), std::vector<std::string>{"p1"});
    EXPECT_EQ(placeOf(*window, "inner"), QRect(2, 2, 96, 96));

    EXPECT_TRUE(window->selectTab("tabs", 2));
    EXPECT_EQ(window->selectedTab("tabs"), 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"p2"});
    EXPECT_EQ(placeOf(*window, "p2"), QRect(3, 3, 94, 94));

    // Valid pages are 0 to 2, so 3 is the first one too high. A refused call returns false and
    // leaves both the selection and the visible page as they were.
    for (const int outside : {3, -1, 99}) {
        EXPECT_FALSE(window->selectTab("tabs", outside)) << outside;
        EXPECT_EQ(window->selectedTab("tabs"), 2);
        EXPECT_EQ(shown(), std::vector<std::string>{"p2"});
    }

    // Only tab layouts have pages.
    EXPECT_FALSE(window->selectTab("p1", 0));
    EXPECT_FALSE(window->selectTab("absent", 0));
    // -1 is the answer both for a control of another kind and for a name that does not exist.
    EXPECT_EQ(window->selectedTab("p1"), -1);
    EXPECT_EQ(window->selectedTab("absent"), -1);

    EXPECT_TRUE(window->selectTab("tabs", 0));
    EXPECT_EQ(shown(), std::vector<std::string>{"p0"});
}

// A selectedid outside the pages must neither leave the layout blank nor show both pages at once.
// Which page is chosen is left open, but selectedTab has to agree with the one on view.
TEST(SkinLayout, ATabLayoutSelectingNoPageStillShowsOnlyOne) {
    for (const char* selected : {"5", "-1"}) {
        SCOPED_TRACE(selected);
        const auto window = shownWindow(
            "100,100", std::string(R"(<TabLayout name="tabs" selectedid=")") + selected +
                           R"("><Control name="p0"/><Control name="p1"/></TabLayout>)");
        const bool first = window->isControlVisible("p0");
        const bool second = window->isControlVisible("p1");
        // On failure the sum prints 0 or 2, telling a blank layout from one showing both.
        EXPECT_NE(first, second) << "pages shown: " << first + second;
        EXPECT_EQ(window->selectedTab("tabs"), first ? 0 : 1);
    }
}

// The content is as high as its children need, but no lower than the visible 100, and the scroll
// range is what it has beyond that. 40 + 40 = 80 fits, giving 100 and a range of 0; 40 + 300 = 340
// gives a range of 240.
TEST(SkinLayout, AScrollingLayoutGrowsWithItsContent) {
    const auto window = shownWindow("200,300", R"(<VerticalLayout>
            <VerticalLayout name="scroll" vscrollbar="true" height="100">
              <Control name="c1" height="40"/><Control name="c2" height="40"/>
            </VerticalLayout>
            <Control/>
          </VerticalLayout>)");
    auto* scroll = window->find<skin::SkinScrollLayout>("scroll");
    ASSERT_NE(scroll, nullptr);
    const QWidget* content = scroll->content();
    EXPECT_EQ(content->height(), 100);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // geometry() counts from the parent widget, so 40 is the offset under c1 and not a place in
    // the window.
    EXPECT_EQ(window->control("c2")->widget()->geometry(), QRect(0, 40, 200, 40));

    // The second step shrinks c2 in the same window, so content and scroll range must also find
    // their way back.
    const struct {
        int height;
        int contentHeight;
        int scrollRange;
    } steps[] = {{300, 340, 240}, {40, 100, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.height);
        window->setControlFixedHeight("c2", step.height);
        // Qt posts layout requests as events; running them lets the sizes settle before they are
        // measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(content->height(), step.contentHeight);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), step.scrollRange);
        // At 300, c2 is three times the visible height and still keeps its full size: the layout
        // scrolls instead of squeezing.
        EXPECT_EQ(window->control("c2")->widget()->geometry().height(), step.height);
        // The children use the visible width, beside the scroll bar when it shows.
        EXPECT_EQ(content->width(), scroll->viewport()->width());
    }
}

}  // namespace
