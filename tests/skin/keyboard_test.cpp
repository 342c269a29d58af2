// The keyboard in a skinned window: what Tab reaches and in which order, the
// focus ring, and what Enter and Space do to the control with the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QMouseEvent>

#include "skin/toolkit/reading_order.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_label.h"
#include "skin_test_support.h"
#include "support/key_presses.h"

namespace {

using skintest::windowFrom;
using testsupport::pressKey;

std::vector<QString> namesOf(const std::vector<QWidget*>& widgets) {
    std::vector<QString> names;
    for (const QWidget* widget : widgets) names.push_back(widget->objectName());
    return names;
}

// Rows of controls in a window only 80 high: what lies below it, what is
// hidden or disabled and what takes no keys stays out of reach.
const char* const kTwoRows = R"(<Window size="200,80" linkcolor="#ff28bf74">
    <VerticalLayout>
      <HorizontalLayout height="30">
        <Button name="a" width="40"/><Label name="plain" width="40" text="text"/>
        <Button name="b" width="40"/><Button name="hidden" width="40" visible="false"/>
      </HorizontalLayout>
      <HorizontalLayout height="30">
        <Edit name="edit" width="60"/><Label name="link" width="60" showhtml="true"
            text="see {a}here{/a}"/><Option name="check" width="30"/>
        <Button name="off" width="30" enabled="false"/>
      </HorizontalLayout>
      <HorizontalLayout height="30"><Combo name="combo" width="80">
        <ListLabelElement text="one"/></Combo></HorizontalLayout>
      <HorizontalLayout height="30"><Button name="below" width="40"/></HorizontalLayout>
    </VerticalLayout></Window>)";

TEST(TabOrder, RowByRowInReadingOrderOnlyWhatTheWindowShowsWhole) {
    const auto window = windowFrom(kTwoRows);
    window->show();
    const std::vector<QString> expected{"a", "b", "edit", "link", "check"};
    EXPECT_EQ(namesOf(skin::tabOrder(*window)), expected);

    // Right to left, the containers mirror the rows; reading starts on the right.
    window->setLayoutDirection(Qt::RightToLeft);
    window->setSkinSize(QSize(200, 81));  // lays the containers out again
    window->setSkinSize(QSize(200, 80));
    EXPECT_GT(window->control("a")->widget()->x(), window->control("b")->widget()->x());
    EXPECT_EQ(namesOf(skin::tabOrder(*window)), expected);

    // A taller window shows the last rows whole.
    window->setSkinSize(QSize(200, 120));
    const auto all = namesOf(skin::tabOrder(*window));
    EXPECT_EQ(std::vector(all.end() - 2, all.end()), (std::vector<QString>{"combo", "below"}));
}

TEST(TabOrder, TabAndShiftTabGoRoundTheWindow) {
    const auto window = windowFrom(kTwoRows);
    testsupport::activate(*window);
    // Activated, the window gives its first control the focus.
    ASSERT_EQ(window->focusWidget()->objectName(), "a");
    std::vector<QString> forward;
    for (int i = 0; i < 5; ++i) {
        pressKey(*window, Qt::Key_Tab);
        forward.push_back(window->focusWidget()->objectName());
    }
    EXPECT_EQ(forward, (std::vector<QString>{"b", "edit", "link", "check", "a"}));
    std::vector<QString> backward;
    for (int i = 0; i < 3; ++i) {
        pressKey(*window, Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(window->focusWidget()->objectName());
    }
    EXPECT_EQ(backward, (std::vector<QString>{"check", "link", "edit"}));
}

// A control that leaves while it has the focus gives it to the next one.
TEST(TabOrder, AHiddenControlLosesTheFocusToTheNext) {
    const auto window = windowFrom(kTwoRows);
    testsupport::activate(*window);
    ASSERT_TRUE(window->focusControl("b"));
    window->setControlVisible("b", false);
    EXPECT_EQ(window->focusWidget()->objectName(), "edit");
    EXPECT_FALSE(window->focusControl("hidden"));
    EXPECT_FALSE(window->focusControl("below"));
    EXPECT_FALSE(window->focusControl("off"));
    EXPECT_FALSE(window->focusControl("missing"));
}

void clickOn(QWidget& widget) {
    const QPointF centre = QRectF(widget.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget.mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

TEST(FocusRing, ShowsWhileTheKeyboardIsInUse) {
    const auto window = windowFrom(kTwoRows);
    testsupport::activate(*window);
    pressKey(*window, Qt::Key_Tab);
    EXPECT_EQ(window->ringedControl(), window->control("b")->widget());
    pressKey(*window, Qt::Key_Tab);
    EXPECT_EQ(window->ringedControl(), window->control("edit")->widget());

    // A mouse user sees no ring, even where the focus stays.
    clickOn(*window);
    EXPECT_EQ(window->ringedControl(), nullptr);
    EXPECT_TRUE(window->focusControl("edit"));
    EXPECT_EQ(window->ringedControl(), nullptr);
    // A modifier alone (Alt+Tab back to the window) is no keyboard work;
    // the next key brings the ring back, around the focus.
    pressKey(*window, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(window->ringedControl(), nullptr);
    pressKey(*window, Qt::Key_Left);
    EXPECT_EQ(window->ringedControl(), window->control("edit")->widget());
}

// The ring is drawn around its control, in the window's link colour inside a
// white halo, with pixels to spare on every side.
TEST(FocusRing, IsDrawnAroundItsControl) {
    const auto window = windowFrom(kTwoRows);
    testsupport::activate(*window);
    pressKey(*window, Qt::Key_Tab);
    const QWidget* b = window->control("b")->widget();
    const QImage shot = window->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect place(b->mapTo(window.get(), QPoint(0, 0)), b->size());
    const auto at = [&](int x, int y) { return shot.pixelColor(QPoint(x, y) * ratio); };
    const int middle = place.center().y();
    EXPECT_EQ(at(place.left() - 4, middle), QColor(0x28, 0xBF, 0x74));
    EXPECT_EQ(at(place.right() + 4, middle), QColor(0x28, 0xBF, 0x74));
    EXPECT_EQ(at(place.left() - 3, middle), QColor(Qt::white));
    EXPECT_EQ(at(place.left() - 6, middle), QColor(Qt::white));
    EXPECT_NE(at(place.left() - 1, middle), QColor(0x28, 0xBF, 0x74)) << "room to the control";
}

TEST(ControlKeys, EnterAndSpacePressButtonsToggleCheckBoxesAndOpenLinks) {
    const struct {
        const char* control;
        int key;
        QString notification;
    } cases[] = {
        {"a", Qt::Key_Return, "click"},
        {"a", Qt::Key_Enter, "click"},
        {"a", Qt::Key_Space, "click"},
        {"check", Qt::Key_Space, "selectchanged"},
        {"check", Qt::Key_Return, "selectchanged"},
        {"link", Qt::Key_Return, "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.key));
        const auto window = windowFrom(kTwoRows);
        testsupport::activate(*window);
        // The link is reached by Tab, which also puts the keyboard on its link.
        for (int stops = 0; stops < 10 && (window->focusWidget() == nullptr ||
                                           window->focusWidget()->objectName() != c.control);
             ++stops)
            pressKey(*window, Qt::Key_Tab);
        ASSERT_EQ(window->focusWidget()->objectName(), c.control);
        window->notes.clear();
        pressKey(*window, c.key, Qt::NoModifier, c.key == Qt::Key_Space ? " " : "");
        bool raised = false;
        for (const auto& note : window->notes) raised = raised || note.type == c.notification;
        EXPECT_TRUE(raised);
    }
    const auto window = windowFrom(kTwoRows);
    testsupport::activate(*window);
    ASSERT_TRUE(window->focusControl("check"));
    auto* check = window->find<skin::SkinOption>("check");
    pressKey(*window, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(check->isSelected());
    pressKey(*window, Qt::Key_Return);
    EXPECT_FALSE(check->isSelected());
}

// The combo as a keyboard user meets it: the arrows move the choice, Space
// and Alt+Down open the list.
TEST(ControlKeys, TheComboMovesWithArrowsAndOpensWithSpaceOrAltDown) {
    const auto window = windowFrom(R"(<Window size="200,40"><HorizontalLayout>
        <Combo name="combo" width="120"><ListLabelElement text="one"/>
        <ListLabelElement text="two"/></Combo></HorizontalLayout></Window>)");
    testsupport::activate(*window);
    ASSERT_TRUE(window->focusControl("combo"));
    auto* combo = window->find<skin::SkinCombo>("combo");
    pressKey(*window, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    pressKey(*window, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 0);

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } openers[] = {{Qt::Key_Space, Qt::NoModifier, " "}, {Qt::Key_Down, Qt::AltModifier, ""}};
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.key);
        pressKey(*window, opener.key, opener.modifiers, opener.text);
        EXPECT_TRUE(combo->view()->isVisible()) << "the list did not open";
        combo->hidePopup();
    }
}

// The keys open the link the label names, its own target where it has one.
TEST(ControlKeys, ALinkOpensItsOwnTarget) {
    const struct {
        const char* text;
        QString target;
    } cases[] = {
        {"see {a}here{/a}", "link:0"},
        {"see {a https://example.org/?a=1&b=2}here{/a} or {a}there{/a}",
         "https://example.org/?a=1&b=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto window = windowFrom(R"(<Window size="200,40"><HorizontalLayout>
            <Label name="link" width="200" showhtml="true"/></HorizontalLayout></Window>)");
        window->setControlText("link", QString::fromUtf8(c.text));
        auto* label = window->find<skin::SkinLabel>("link");
        QStringList opened;
        QObject::connect(label, &QLabel::linkActivated,
                         [&opened](const QString& target) { opened << target; });
        testsupport::activate(*window);
        ASSERT_TRUE(window->focusControl("link"));
        pressKey(*window, Qt::Key_Return);
        EXPECT_EQ(opened, QStringList{c.target});
    }
}

}  // namespace
