// What controls report to their window: clicks, links, options and combos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_combo.h"
#include "skin/toolkit/skin_label.h"
#include "skin_test_support.h"

namespace {

using skin::SkinOption;
using Notes = std::vector<std::string>;

// Combo items count from 0 with the hidden one included: A 0, B 1, C 2, D 3, starting on B. g1 to
// g3 form one group and `other` sits in a second, so a test can see that selecting stays within
// its group. `raw` holds link markup like `lnk`, but without showhtml.
const char* const kWindow =
    R"(<Window size="400,120" linkcolor="#ff28bf74" linkhovercolor="#ffe18407">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Button name="ok" width="60" text="OK"/>
      <Button name="off" width="60" enabled="false"/>
      <CheckBox name="chk" width="20"/>
      <Option name="g1" width="20" group="grp" selected="true"/>
      <Option name="g2" width="20" group="grp"/>
      <Option name="g3" width="20" group="grp"/>
      <Option name="other" width="20" group="another" selected="true"/>
    </HorizontalLayout>
    <Text name="lnk" height="30" showhtml="true" text="Read the {a}licence{/a} and {a}privacy{/a}"/>
    <Text name="raw" height="30" text="{a}not a link{/a}"/>
    <Combo name="cb" height="30" selectedid="1">
      <ListLabelElement text="A"/><ListLabelElement text="B"/>
      <ListLabelElement text="C" visible="false"/><ListLabelElement text="D"/>
    </Combo>
  </VerticalLayout>
</Window>)";

// A real press and release in the middle of the control.
void clickOn(QWidget* widget) {
    // QMouseEvent wants the point both in the widget's own coordinates and on the screen.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    // The second button argument is the state after the event: the left button is down after a
    // press, and none is after the release.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so an event on the stack
    // will do and the widget has handled the click when clickOn ends.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Only the press is sent, without a release; the combo tests rely on the selection moving on the
// press.
void pressKey(QWidget* widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Each test gets a new window, so selections do not carry over. Tests call taken() before the
// first action they measure, which drops whatever was recorded up to then and leaves only what the
// test causes itself.
class Notifications : public testing::Test {
  protected:
    void SetUp() override {
        window = skintest::windowFrom(kWindow);
        window->show();
    }

    // The notifications since the last call, as "type sender [target] [on|off]".
    Notes taken() {
        // Reading empties the record, so each notification is returned once. A click on the
        // unselected check box reads "click chk off", an activated link "link lnk link:1".
        Notes summary;
        for (const auto& note : window->notes) {
            // Appended piece by piece: " " + text is falsely reported by GCC 12
            // at -O3 (-Wrestrict).
            std::string line = note.type.toStdString();
            line += ' ';
            line += note.sender.toStdString();
            if (!note.target.isEmpty()) {
                line += ' ';
                line += note.target.toStdString();
            }
            // `selected` is optional: testing it asks whether the notification carries a state at
            // all, dereferencing it gives that state. A plain button has none, so its line ends
            // after the name.
            if (note.selected) line += *note.selected ? " on" : " off";
            summary.push_back(line);
        }
        window->notes.clear();
        return summary;
    }
    // The control is used without a null check, so the name must be one from kWindow.
    QWidget* widget(const char* name) { return window->control(name)->widget(); }
    SkinOption* option(const char* name) { return window->find<SkinOption>(name); }
    skin::SkinCombo* combo() { return window->find<skin::SkinCombo>("cb"); }

    std::unique_ptr<skintest::RecordingWindow> window;
};

TEST_F(Notifications, ButtonsReportClicksByName) {
    taken();
    clickOn(widget("ok"));
    EXPECT_EQ(taken(), Notes{"click ok"});
    // A click from code has to report just as the mouse does.
    window->find<skin::SkinButton>("ok")->click();
    EXPECT_EQ(taken(), Notes{"click ok"});
    // The disabled button is sent the same press and release and must stay silent.
    clickOn(widget("off"));
    EXPECT_EQ(taken(), Notes{});
}

TEST_F(Notifications, ACheckBoxReportsTheClickBeforeItToggles) {
    taken();
    clickOn(widget("chk"));
    // The click carries the state before it, selectchanged the state after it, in that order. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(taken(), (Notes{"click chk off", "selectchanged chk on"}));
    EXPECT_TRUE(option("chk")->isSelected());
    clickOn(widget("chk"));
    EXPECT_EQ(taken(), (Notes{"click chk on", "selectchanged chk off"}));
    EXPECT_FALSE(option("chk")->isSelected());

    // From code: a change is reported, selecting what is already selected is not.
    option("chk")->select(true);
    EXPECT_EQ(taken(), Notes{"selectchanged chk on"});
    option("chk")->select(true);
    EXPECT_EQ(taken(), Notes{});
}

TEST_F(Notifications, SelectingAnOptionOfAGroupClearsTheOthers) {
    taken();
    // The names of the selected options joined by spaces, with `other` among them to show that the
    // second group is left alone.
    auto selected = [&] {
        std::string names;
        for (const char* name : {"g1", "g2", "g3", "other"}) {
            if (option(name)->isSelected()) names += std::string(names.empty() ? "" : " ") + name;
        }
        return names;
    };
    EXPECT_EQ(selected(), "g1 other");

    clickOn(widget("g2"));
    // g1 is cleared without a notification of its own; only the option that becomes selected
    // reports.
    EXPECT_EQ(taken(), (Notes{"click g2 off", "selectchanged g2 on"}));
    EXPECT_EQ(selected(), "g2 other");

    // Clicking the selected option of a group keeps it selected.
    clickOn(widget("g2"));
    // The click is still reported, with "on" because g2 was selected already, but no selectchanged
    // follows since nothing changed.
    EXPECT_EQ(taken(), Notes{"click g2 on"});
    EXPECT_EQ(selected(), "g2 other");

    // Selecting from code clears the rest of the group as a click does, only without the click
    // notification.
    option("g3")->select(true);
    EXPECT_EQ(taken(), Notes{"selectchanged g3 on"});
    EXPECT_EQ(selected(), "g3 other");
}

// The format of the text `probe` in a label's rich text.
QTextCharFormat formatIn(const QLabel* label, const QString& probe) {
    // The label's text is parsed anew at each call, so changes made by hovering or by new text are
    // seen.
    QTextDocument document;
    document.setHtml(label->text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(probe)) return it.fragment().charFormat();
        }
    }
    // ADD_FAILURE records the failure and carries on, so something must still be returned; an
    // empty format has no link target and no colour set.
    ADD_FAILURE() << "no " << probe.toStdString() << " in " << label->text().toStdString();
    return {};
}

TEST_F(Notifications, LinksOfMarkupTextsReportTheirTargets) {
    auto* label = window->find<skin::SkinLabel>("lnk");
    ASSERT_NE(label, nullptr);
    // Read as a QLabel, text() is the HTML made from the markup, while controlText() still gives
    // the markup as it was written.
    const QLabel* shown = label;
    EXPECT_EQ(shown->textFormat(), Qt::RichText);
    EXPECT_EQ(formatIn(shown, "licence").anchorHref(), "link:0");
    EXPECT_EQ(formatIn(shown, "privacy").anchorHref(), "link:1");
    EXPECT_EQ(formatIn(shown, "privacy").foreground().color(), QColor(0x28, 0xBF, 0x74));
    EXPECT_EQ(window->controlText("lnk"), "Read the {a}licence{/a} and {a}privacy{/a}");

    taken();
    // The signal is raised by hand, which spares finding the link with the mouse. Its argument is
    // the href of the link and arrives as the target of the notification.
    emit label->linkActivated("link:1");
    EXPECT_EQ(taken(), Notes{"link lnk link:1"});

    // The pointer over a link draws it in the window's hover colour.
    emit label->linkHovered("link:1");
    EXPECT_EQ(formatIn(shown, "privacy").foreground().color(), QColor(0xE1, 0x84, 0x07));
    // Only the link under the pointer changes; its neighbour keeps the normal colour.
    EXPECT_EQ(formatIn(shown, "licence").foreground().color(), QColor(0x28, 0xBF, 0x74));
    // QLabel sends an empty link when the pointer leaves one, and that has to bring the normal
    // colour back.
    emit label->linkHovered("");
    EXPECT_EQ(formatIn(shown, "privacy").foreground().color(), QColor(0x28, 0xBF, 0x74));

    // New text is markup too.
    window->setControlText("lnk", "{a}again{/a}");
    // Numbering starts again with the new text, so its first link is link:0.
    EXPECT_EQ(formatIn(shown, "again").anchorHref(), "link:0");

    // Without showhtml the braces are shown as they are.
    const QLabel* raw = window->find<skin::SkinLabel>("raw");
    EXPECT_EQ(raw->textFormat(), Qt::PlainText);
    EXPECT_EQ(raw->text(), "{a}not a link{/a}");
}

TEST(SkinBuild, RaisesNoNotifications) {
    // Built without the fixture and never emptied, so `notes` still holds whatever was raised
    // since construction. The markup selects options and a combo item, changes that do report when
    // made later.
    auto quiet = std::make_unique<skintest::RecordingWindow>(
        skin::SkinPackage::fromFiles({{"main.xml", kWindow}}));
    ASSERT_TRUE(quiet->create("main.xml"));
    // Proves that the starting selection was made, so an empty record means it was made silently.
    EXPECT_EQ(quiet->find<skin::SkinCombo>("cb")->currentIndex(), 1);
    std::vector<std::string> raised;
    for (const auto& note : quiet->notes)
        raised.push_back(note.type.toStdString() + " " + note.sender.toStdString());
    EXPECT_EQ(raised, Notes{});
}

TEST_F(Notifications, HiddenComboItemsCanNeverBeSelected) {
    taken();
    // The key presses below count from item 1, so another starting point would make them
    // meaningless.
    ASSERT_EQ(combo()->currentIndex(), 1);
    EXPECT_FALSE(combo()->isItemVisible(2));
    // 2 is hidden, 4 is one past the last item and -1 lies before the first. Each is refused and
    // leaves item 1 selected.
    for (const int index : {2, 4, -1}) {
        EXPECT_FALSE(combo()->selectItem(index)) << index;
        EXPECT_EQ(combo()->currentIndex(), 1);
    }
    EXPECT_EQ(taken(), Notes{});

    // The keyboard steps over it too.
    pressKey(combo(), Qt::Key_Down);
    // One key press goes from 1 straight to 3 and reports once, with no stop at 2 on the way.
    EXPECT_EQ(combo()->currentIndex(), 3);
    EXPECT_EQ(window->controlText("cb"), "D");
    EXPECT_EQ(taken(), Notes{"itemselect cb"});
    pressKey(combo(), Qt::Key_Up);
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(taken(), Notes{"itemselect cb"});
}

TEST_F(Notifications, AComboReportsEveryChangeOfItsSelection) {
    taken();
    EXPECT_TRUE(combo()->selectItem(3));
    EXPECT_EQ(taken(), Notes{"itemselect cb"});
    // Selecting the current item succeeds, since it is selected afterwards, but there is no change
    // to report.
    EXPECT_TRUE(combo()->selectItem(3));
    EXPECT_EQ(taken(), Notes{});
    EXPECT_TRUE(combo()->selectItem(0));
    EXPECT_EQ(taken(), Notes{"itemselect cb"});

    // An item hidden later cannot be selected any more; shown again, it can.
    combo()->setItemVisible(3, false);
    // Item 0 is current at this point, so hiding item 3 does not touch the selection itself.
    EXPECT_FALSE(combo()->selectItem(3));
    combo()->setItemVisible(3, true);
    EXPECT_TRUE(combo()->selectItem(3));
    // One notification for the whole passage: neither the refused selection nor the two changes of
    // visibility report.
    EXPECT_EQ(taken(), Notes{"itemselect cb"});
}

// Having no selection at all is accepted too. What must not happen is a hidden item being current,
// whether selectedid names it or it merely comes first.
TEST(ComboInitialSelection, NeverStartsOnAHiddenItem) {
    const struct {
        const char* what;
        const char* combo;
    } cases[] = {
        {"the named item is hidden",
         R"(<Combo name="cb" selectedid="1"><ListLabelElement text="A"/>
            <ListLabelElement text="B" visible="false"/></Combo>)"},
        {"the first item is hidden",
         R"(<Combo name="cb"><ListLabelElement text="A" visible="false"/>
            <ListLabelElement text="B"/></Combo>)"},
        {"the first item is hidden and named",
         R"(<Combo name="cb" selectedid="0"><ListLabelElement text="A" visible="false"/>
            <ListLabelElement text="B"/></Combo>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto window =
            skintest::windowFrom(std::string("<Window size=\"100,30\">") + c.combo + "</Window>");
        const auto* combo = window->find<skin::SkinCombo>("cb");
        ASSERT_NE(combo, nullptr);
        const int current = combo->currentIndex();
        // The index is tested first, so isItemVisible is only asked when something is selected.
        EXPECT_TRUE(current < 0 || combo->isItemVisible(current)) << "selected " << current;
    }
}

}  // namespace
