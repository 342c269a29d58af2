// What a screen reader learns of a skinned window through Qt's accessibility
// interfaces: each control's role, name and states, the progress value, and
// what it can do to them. (Change events need a live accessibility bridge:
// the end-to-end test against the real accessibility bus sees them.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>

#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_widgets.h"
#include "skin/toolkit/focus_ring.h"
#include "skin_test_support.h"
#include "support/key_presses.h"

namespace {

using skintest::windowFrom;

// The widths in the first row add up to 280 of the window's 300, so all its controls fit inside.
// The second row begins at 30, which lets a test push it out of view by halving the window's
// height.
const char* const kControls = R"(<Window size="300,60">
    <VerticalLayout>
      <HorizontalLayout height="30">
        <Button name="install" width="60" text="Install {b}Now{/b}"/>
        <Button name="close" width="20"/>
        <Option name="check" width="20" selected="true"/>
        <Option name="dot1" width="10" group="dots" selected="true"/>
        <Option name="dot2" width="10" group="dots"/>
        <Label name="link" width="80" showhtml="true" text="the {a}licence{/a}"/>
        <Label name="plain" width="40" text="Hello"/>
        <Progress name="bar" width="40" min="0" max="100" value="10"/>
      </HorizontalLayout>
      <HorizontalLayout height="30"><Button name="below" width="60" text="Below"/></HorizontalLayout>
    </VerticalLayout></Window>)";

// The control must exist, since the result of the lookup is dereferenced unchecked. Qt owns the
// returned interface and keeps it in its cache, so callers must not delete it.
QAccessibleInterface* interfaceOf(const skin::SkinWindow& window, const char* control) {
    return QAccessible::queryAccessibleInterface(window.control(control)->widget());
}

TEST(SkinAccessibility, ControlsHaveTheirRoleNameAndStates) {
    const auto window = windowFrom(kControls);
    // This button has no text to take a name from, so it is given one explicitly.
    window->control("close")->widget()->setAccessibleName("Close");
    window->setSkinSize(QSize(300, 30));  // the second row falls outside
    window->show();
    // The same Option element appears in two roles: without a group it is a check box, with one it
    // is a radio button. A Label becomes a link through its {a} markup, and no markup may reach
    // the name: "Install {b}Now{/b}" is heard as "Install Now".
    const struct {
        const char* control;
        QAccessible::Role role;
        QString name;
        bool checkable;
        bool checked;
    } cases[] = {
        {"install", QAccessible::Button, "Install Now", false, false},
        {"close", QAccessible::Button, "Close", false, false},
        {"check", QAccessible::CheckBox, "", true, true},
        {"dot1", QAccessible::RadioButton, "", true, true},
        {"dot2", QAccessible::RadioButton, "", true, false},
        {"link", QAccessible::Link, "the licence", false, false},
        {"plain", QAccessible::StaticText, "Hello", false, false},
        {"bar", QAccessible::ProgressBar, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        QAccessibleInterface* accessible = interfaceOf(*window, c.control);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), c.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        const QAccessible::State state = accessible->state();
        // The states are one-bit integer fields; converting them to bool lets them be compared
        // with the table's values and printed as true or false.
        EXPECT_EQ(bool(state.checkable), c.checkable);
        EXPECT_EQ(bool(state.checked), c.checked);
        EXPECT_FALSE(state.offscreen);
        EXPECT_FALSE(state.invisible);
    }
    // Its row covers heights 30 to 60 of a window now 30 high. The control itself is not hidden,
    // only out of view.
    EXPECT_TRUE(interfaceOf(*window, "below")->state().offscreen) << "outside the window";
    EXPECT_TRUE(interfaceOf(*window, "install")->state().focusable);
    EXPECT_TRUE(interfaceOf(*window, "link")->state().focusable);
    EXPECT_FALSE(interfaceOf(*window, "plain")->state().focusable);

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window.get());
    EXPECT_EQ(frame->role(), QAccessible::Window);
    // The role is changed after the interface was fetched, and the same pointer must report the
    // new one: it is looked up on each query, not fixed when the interface is made.
    window->setAccessibleRole(QAccessible::AlertMessage);
    EXPECT_EQ(frame->role(), QAccessible::AlertMessage);

    // The focus ring is drawing, not a control: screen readers pass it by.
    testsupport::activate(*window);
    // The ring follows keyboard focus, so the window is activated first and Tab then moves the
    // focus to a control. Without these two steps there might be no ring to examine below.
    testsupport::pressKey(*window, Qt::Key_Tab);
    ASSERT_TRUE(window->ringedControl());
    int rings = 0;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!dynamic_cast<skin::FocusRing*>(child)) continue;
        ++rings;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(child)->state().invisible);
    }
    // Without this count the loop above would pass even if it had found no ring at all.
    EXPECT_EQ(rings, 1);
}

// The value interface is fetched once, before the change, so reading 45 through it shows that it
// follows the live control and holds no copy of the 10 it started with.
TEST(SkinAccessibility, TheProgressBarCarriesItsValue) {
    const auto window = windowFrom(kControls);
    QAccessibleValueInterface* value = interfaceOf(*window, "bar")->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 10);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    window->find<skin::SkinProgress>("bar")->setValue(45);
    EXPECT_EQ(value->currentValue().toInt(), 45);
}

// doAction returns nothing, so the effect is read from the notifications the window records, the
// same ones that a skin's owner would act on.
TEST(SkinAccessibility, ActionsPressButtonsToggleBoxesAndOpenLinks) {
    const auto window = windowFrom(kControls);
    const struct {
        const char* control;
        QString action;
        QString notification;
    } cases[] = {
        {"install", QAccessibleActionInterface::pressAction(), "click"},
        {"check", QAccessibleActionInterface::toggleAction(), "selectchanged"},
        {"link", QAccessibleActionInterface::pressAction(), "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        QAccessibleActionInterface* actions = interfaceOf(*window, c.control)->actionInterface();
        ASSERT_TRUE(actions);
        // Checks that the action is offered before performing it, which separates an action that
        // is missing from one that does nothing.
        ASSERT_TRUE(actions->actionNames().contains(c.action));
        // Drops what earlier cases left behind, so that a notification found below was raised by
        // this action.
        window->notes.clear();
        actions->doAction(c.action);
        bool raised = false;
        // Looks for the expected type anywhere in the list, so other notifications raised along
        // with it do no harm.
        for (const auto& note : window->notes) raised = raised || note.type == c.notification;
        EXPECT_TRUE(raised);
    }
    // The box starts out selected in the skin, so one toggle must leave it cleared. This proves
    // that the state changed and was not merely announced.
    EXPECT_FALSE(window->find<skin::SkinOption>("check")->isSelected());
}

// A password field keeps what is typed to itself: a screen reader hears
// only how long it is.
TEST(SkinAccessibility, APasswordFieldMasksItsText) {
    const auto window = windowFrom(R"(<Window size="200,60"><VerticalLayout>
        <Edit name="plain" height="28"/><Edit name="secret" height="28" password="true"/>
        </VerticalLayout></Window>)");
    // Both fields get the same text, which leaves the password attribute as the only difference
    // between them.
    for (const char* name : {"plain", "secret"}) window->setControlText(name, "hunter2");
    // Masking concerns only what is shown and read out: the program itself still gets the real
    // text.
    EXPECT_EQ(window->controlText("secret"), "hunter2");
    const QString heard = interfaceOf(*window, "secret")->text(QAccessible::Value);
    EXPECT_FALSE(heard.contains("hunter2")) << heard.toStdString();
    // One masking character for each typed one: "hunter2" has seven.
    EXPECT_EQ(heard.size(), 7);
    // The counterpart: an ordinary field reads its text out in full, so the masking above is not
    // simply a missing value.
    EXPECT_EQ(interfaceOf(*window, "plain")->text(QAccessible::Value), "hunter2");
}

}  // namespace
