/*
 * Supplies Qt's accessibility layer with interfaces for the skin's own widgets.
 * installAccessibility registers skinInterface as a factory; given an object, it tests the
 * widget's class and returns a matching interface, or null to leave the object to Qt's other
 * factories. The interfaces read role, name and state from the widget at each query, so there is
 * no copy to keep up to date.
 */
#include "skin/toolkit/skin_accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <mutex>

#include "skin/toolkit/focus_ring.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/reading_order.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_label.h"
#include "skin/toolkit/skin_widgets.h"
#include "skin/toolkit/skin_window.h"

namespace skin {
namespace {

// A control of the skin: its name is what it shows unless the window gave
// it one (icon buttons, check boxes beside their text, pictures).
class ControlAccessible : public QAccessibleWidget {
  public:
    explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        // Options are buttons too, so they must be tested first or they would be announced as
        // plain buttons. A group makes an option a radio button, since choosing one clears the
        // others.
        if (auto* option = dynamic_cast<SkinOption*>(widget()))
            return option->group().isEmpty() ? QAccessible::CheckBox : QAccessible::RadioButton;
        if (dynamic_cast<SkinButton*>(widget())) return QAccessible::Button;
        if (auto* label = dynamic_cast<SkinLabel*>(widget()))
            return label->hasLink() ? QAccessible::Link : QAccessible::StaticText;
        // What remains is neither button nor label: with a name given by the window it is
        // presented as text, without one as a graphic.
        return widget()->accessibleName().isEmpty() ? QAccessible::Graphic
                                                    : QAccessible::StaticText;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        const SkinControl* control = asControl(widget());
        // Markup is stripped and white space collapsed, so "Save{n}as" is read as "Save as".
        return control ? markupToPlainText(control->text()).simplified() : QString();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Shown but cut off by the window: nothing a reader can see.
        if (!state.invisible && !isShownWhole(*widget(), *widget()->window()))
            state.offscreen = true;
        if (auto* option = dynamic_cast<SkinOption*>(widget())) {
            state.checkable = true;
            state.checked = option->isSelected();
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled control offers no press or toggle, only what Qt lists itself.
        if (!widget()->isEnabled()) return names;
        if (dynamic_cast<SkinOption*>(widget())) {
            // Put in front so that the control's main action is the first in the list.
            names.prepend(toggleAction());
        } else if (dynamic_cast<SkinButton*>(widget())) {
            names.prepend(pressAction());
        } else if (auto* label = dynamic_cast<SkinLabel*>(widget()); label && label->hasLink()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        // Checked again here, because an action can be requested without asking for actionNames
        // first.
        if (!widget()->isEnabled()) return;
        // Either name works for a button or an option. click() emits clicked, so the window hears
        // of it exactly as it does for a mouse click; an option in a group ends up selected, never
        // cleared.
        if (action == pressAction() || action == toggleAction()) {
            if (auto* button = dynamic_cast<SkinButton*>(widget())) {
                button->click();
                return;
            }
            if (auto* label = dynamic_cast<SkinLabel*>(widget())) {
                label->openFirstLink();
                return;
            }
        }
        QAccessibleWidget::doAction(action);
    }
};

// The progress bar, with its value.
class ProgressAccessible : public ControlAccessible, public QAccessibleValueInterface {
  public:
    explicit ProgressAccessible(SkinProgress* bar) : ControlAccessible(bar), m_bar(bar) {}

    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed: with two base classes the value interface lies at another address
        // than the object itself, and a void pointer cannot be adjusted by the receiver.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return ControlAccessible::interface_cast(type);
    }
    QVariant currentValue() const override { return m_bar->value(); }
    // The bar is read-only to assistive tools, so a value sent to it is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return m_bar->maximum(); }
    QVariant minimumValue() const override { return m_bar->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    SkinProgress* m_bar;
};

// A window of the skin: a frame or an alert, named by its title.
class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(SkinWindow* window) : QAccessibleWidget(window), m_window(window) {}
    // The window decides its own role, so one class serves frames and alerts.
    QAccessible::Role role() const override { return m_window->accessibleRole(); }

  private:
    SkinWindow* m_window;
};

// The focus ring is drawing, not a control: screen readers pass it by.
class DecorationAccessible : public QAccessibleWidget {
  public:
    explicit DecorationAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Reported invisible even while it is on the screen, which is what makes readers skip it.
        state.invisible = true;
        return state;
    }
};

// The class name Qt passes is ignored; dynamic_cast tells the types apart, so subclasses are
// matched as well. The progress bar is tested before the general controls because it needs the
// value interface.
QAccessibleInterface* skinInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (dynamic_cast<FocusRing*>(widget)) return new DecorationAccessible(widget);
    if (auto* window = dynamic_cast<SkinWindow*>(widget)) return new WindowAccessible(window);
    if (auto* bar = dynamic_cast<SkinProgress*>(widget)) return new ProgressAccessible(bar);
    // Widgets outside these classes get null and keep the interface Qt would give them.
    const bool ownInterface = dynamic_cast<SkinButton*>(widget) ||
                              dynamic_cast<SkinLabel*>(widget) ||
                              dynamic_cast<SkinPicture*>(widget);
    return ownInterface ? new ControlAccessible(widget) : nullptr;
}

}  // namespace

void installAccessibility() {
    static std::once_flag installed;
    // Repeated calls, also from several threads, register the factory a single time.
    std::call_once(installed, [] { QAccessible::installFactory(skinInterface); });
}

}  // namespace skin
