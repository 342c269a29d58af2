/*
 * Implements a button drawn from skin pictures and the option built on it, which remembers a
 * selection. However a button is triggered, the clicked signal leads to activate, which reports to
 * the window; the option's activate then also changes its selection. Painting asks statePicture
 * for the picture that fits the moment, based on the enabled, pressed and hovered states and, for
 * options, on the selection.
 */
#include "skin/toolkit/skin_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/markup.h"
#include "skin/toolkit/skin_window.h"

namespace skin {

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent), SkinControl(this) {
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches buttons; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    m_align = Qt::AlignCenter;
    // Hooked to the signal and not to mouse events, so Space, Enter and a click() from code take
    // the same path.
    connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
}

bool SkinButton::applyAttribute(const std::string& name, const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (name == "normalimage") {
        m_normalImage = text;
    } else if (name == "hotimage") {
        m_hotImage = text;
    } else if (name == "pushedimage") {
        m_pushedImage = text;
    } else if (name == "disabledimage") {
        m_disabledImage = text;
    } else if (name == "foreimage") {
        m_foreImage = text;
    } else if (name == "hottextcolor") {
        // An unreadable colour is stored as invalid, which paintEvent takes as "not set".
        m_hotTextColor = parseColor(value).value_or(QColor());
    } else if (name == "pushedtextcolor") {
        m_pushedTextColor = parseColor(value).value_or(QColor());
    } else {
        // Names not handled here go to the base class, whose answer tells whether the attribute
        // was known.
        return SkinControl::applyAttribute(name, value);
    }
    return true;
}

void SkinButton::activate() {
    notifyWindow(QStringLiteral("click"));
}

// Space presses a button on its own (on release); Enter presses it too.
void SkinButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A held Enter key clicks once. The repeats are still accepted, so they do not travel on
        // to the parent widget.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QString SkinButton::statePicture() const {
    // A state whose picture is missing falls through to the next: a pressed button without a
    // pushed picture shows the hot one while hovered, otherwise the normal one.
    if (!isEnabled() && !m_disabledImage.isEmpty()) return m_disabledImage;
    if (isDown() && !m_pushedImage.isEmpty()) return m_pushedImage;
    if (m_hovered && isEnabled() && !m_hotImage.isEmpty()) return m_hotImage;
    return m_normalImage;
}

void SkinButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    // The picture and text colour depend on the flag, so a change of it needs a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter);
    const QString state = statePicture();
    // Painted from back to front: background, state picture, fore picture, then the text.
    if (!state.isEmpty()) paintImage(painter, rect(), state);
    if (!m_foreImage.isEmpty()) paintImage(painter, rect(), m_foreImage);
    if (m_text.isEmpty()) return;

    QColor colour = m_textColor;
    if (!isEnabled()) {
        colour = m_disabledTextColor;
    } else if (isDown() && m_pushedTextColor.isValid()) {
        colour = m_pushedTextColor;
    } else if (m_hovered && m_hotTextColor.isValid()) {
        colour = m_hotTextColor;
    }
    SkinWindow* window = skinWindow();
    // A negative font index means the window's default font; a button outside a skin window uses
    // Qt's.
    QFont font = window
                     ? (m_font >= 0 ? fontAt(window->theme().fonts, m_font) : window->defaultFont())
                     : QFont();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect().marginsRemoved(m_textPadding), static_cast<int>(m_align),
                     markupToPlainText(m_text));
}

SkinOption::SkinOption(QWidget* parent) : SkinButton(parent) {
    m_align = Qt::AlignLeft | Qt::AlignVCenter;
}

bool SkinOption::applyAttribute(const std::string& name, const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (name == "selected") {
        // Set directly and not through select: while the layout loads nothing is reported and the
        // rest of the group is left as it is.
        m_selected = parseBool(value);
    } else if (name == "group") {
        m_group = text;
    } else if (name == "selectedimage") {
        m_selectedImage = text;
    } else if (name == "selectedhotimage") {
        m_selectedHotImage = text;
    } else if (name == "selectedtextcolor") {
        m_selectedTextColor = parseColor(value).value_or(QColor());
    } else {
        return SkinButton::applyAttribute(name, value);
    }
    return true;
}

void SkinOption::activate() {
    // The click is reported while the option still shows its old state.
    SkinButton::activate();
    // Without a group a click toggles. In a group it can only select, so clicking the chosen
    // option again reports the click but changes nothing.
    select(m_group.isEmpty() ? !m_selected : true);
}

void SkinOption::select(bool selected) {
    // Stops repeated calls from repainting or reporting when nothing changes.
    if (selected == m_selected) return;
    m_selected = selected;
    if (selected && !m_group.isEmpty()) {
        if (SkinWindow* window = skinWindow()) {
            // findChildren would need Q_OBJECT to tell options from other buttons.
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                auto* other = dynamic_cast<SkinOption*>(widget);
                // The nested call passes false and so does not search the group again. The others
                // are cleared before the window is told of the new choice below.
                if (other && other != this && other->m_group == m_group) other->select(false);
            }
        }
    }
    update();
    QAccessible::State changed;
    // These flags name which states changed, not their new values, so `checked` is set for a
    // deselection as well.
    changed.checked = true;
    QAccessibleStateChangeEvent stateChanged(this, changed);
    QAccessible::updateAccessibility(&stateChanged);
    // In a group only the newly selected option reports the change.
    if (selected || m_group.isEmpty()) notifyWindow(QStringLiteral("selectchanged"));
}

QString SkinOption::statePicture() const {
    if (m_selected) {
        // A selected option without pictures of its own falls back to the ordinary button
        // pictures. Once selectedImage is set, it hides the pushed and disabled ones while the
        // option is selected.
        if (hovered() && isEnabled() && !m_selectedHotImage.isEmpty()) return m_selectedHotImage;
        if (!m_selectedImage.isEmpty()) return m_selectedImage;
    }
    return SkinButton::statePicture();
}

}  // namespace skin
