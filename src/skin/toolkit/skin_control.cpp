/*
 * Holds the state a skin gives to a control and uses it for painting, layout and notifications.
 * The class sits beside a Qt widget and works through a pointer to it. applyAttribute fills the
 * fields from text while the skin is built, mostly without repainting or placing anything, whereas
 * the setters for use at run time also update the widget or ask its container to lay out again.
 * Pictures and notifications go through the SkinWindow at the top of the widget tree and come to
 * nothing when there is none.
 */
#include "skin/toolkit/skin_control.h"

#include <QAccessible>
#include <QPainter>

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_window.h"

namespace skin {

// Zero or less makes the control flexible again, so it shares the room left in its container.
void SkinControl::setFixedWidthHint(int width) {
    m_hints.width = width;
    relayoutParent();
}

void SkinControl::setFixedHeightHint(int height) {
    m_hints.height = height;
    relayoutParent();
}

// The text is stored before the change is announced, so that a screen reader asking for the name
// at once finds the new one.
void SkinControl::setText(const QString& text) {
    m_text = text;
    m_widget->update();
    announceNameChange();
}

// A control named by its text has a new name for screen readers.
void SkinControl::announceNameChange() const {
    QAccessibleEvent renamed(m_widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void SkinControl::useDefaultDisabledTextColor(const QColor& colour) {
    // A colour given by the skin wins, whether it arrives before or after the window's default.
    if (m_disabledTextColorFromSkin) return;
    m_disabledTextColor = colour;
    m_widget->update();
}

void SkinControl::setBackgroundImage(const QString& image) {
    m_backgroundImage = image;
    m_widget->update();
}

// Derived controls handle their own names first and pass the rest here. True means the name is
// known, even if its value could not be parsed; such a value mostly resets the field to zero or
// none.
bool SkinControl::applyAttribute(const std::string& name, const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (name == "width") {
        m_hints.width = parseInt(value).value_or(0);
    } else if (name == "height") {
        m_hints.height = parseInt(value).value_or(0);
    } else if (name == "minwidth") {
        m_hints.minWidth = parseInt(value).value_or(0);
    } else if (name == "minheight") {
        m_hints.minHeight = parseInt(value).value_or(0);
    } else if (name == "padding") {
        m_hints.padding = parseMargins(value).value_or(QMargins());
    } else if (name == "float") {
        m_hints.floating = parseBool(value);
    } else if (name == "pos") {
        // The four numbers are edges, not a size, and QRect corners are inclusive, hence the minus
        // one: 10,5,30,25 gives a rectangle 20 by 20 at 10,5. An unreadable value leaves the old
        // place.
        if (const auto pos = parseMargins(value)) {
            m_hints.floatRect =
                QRect(QPoint(pos->left(), pos->top()), QPoint(pos->right() - 1, pos->bottom() - 1));
        }
    } else if (name == "bkimage") {
        m_backgroundImage = text;
    } else if (name == "bkcolor") {
        m_backgroundColor = parseColor(value).value_or(QColor());
    } else if (name == "bordercolor") {
        m_borderColor = parseColor(value).value_or(QColor());
    } else if (name == "bordersize") {
        m_borderSize = parseInt(value).value_or(0);
    } else if (name == "borderround") {
        // Only the width of the pair is used, for both radii of the corner.
        m_borderRound = parseSize(value).value_or(QSize()).width();
    } else if (name == "text") {
        m_text = text;
    } else if (name == "tooltip") {
        m_widget->setToolTip(text);
    } else if (name == "textcolor") {
        m_textColor = parseColor(value).value_or(m_textColor);
    } else if (name == "disabledtextcolor") {
        m_disabledTextColor = parseColor(value).value_or(m_disabledTextColor);
        m_disabledTextColorFromSkin = true;
    } else if (name == "font") {
        // -1 stands for no font chosen; labels and combo boxes then take the window's default
        // font.
        m_font = parseInt(value).value_or(-1);
    } else if (name == "textpadding") {
        m_textPadding = parseMargins(value).value_or(QMargins());
    } else if (name == "align") {
        // Each of the two attributes replaces only its own axis, so they can come in either order:
        // "right" after a "valign" of "top" keeps the top.
        m_align = horizontalAlignment(value) | (m_align & Qt::AlignVertical_Mask);
    } else if (name == "valign") {
        m_align = verticalAlignment(value) | (m_align & Qt::AlignHorizontal_Mask);
    } else if (name == "visible") {
        // Setting this explicitly is also what lets a container leave a hidden child out of its
        // layout.
        m_widget->setVisible(parseBool(value));
    } else if (name == "enabled") {
        m_widget->setEnabled(parseBool(value));
    } else {
        return false;
    }
    return true;
}

// Null while the widget's top-level window is not a SkinWindow, so callers have to check.
SkinWindow* SkinControl::skinWindow() const {
    return dynamic_cast<SkinWindow*>(m_widget->window());
}

// Without a window or a readable image text the result is a null pixmap and *attribute stays
// untouched.
QPixmap SkinControl::picture(const QString& image, ImageAttribute* attribute) const {
    SkinWindow* window = skinWindow();
    const auto parsed = parseImageAttribute(image);
    if (!window || !parsed) return {};
    if (attribute) *attribute = *parsed;
    return window->images().pixmap(parsed->file);
}

// A destination counts from the left of the target. For right-to-left languages it is mirrored: in
// a target 100 wide, a mark covering 0 to 15 moves to 84 to 99.
void SkinControl::paintImage(QPainter& painter, const QRect& target, const QString& image) const {
    ImageAttribute attribute;
    const QPixmap drawn = picture(image, &attribute);
    // A check box's mark sits on the reading side of its text.
    if (attribute.dest && m_widget->isRightToLeft())
        attribute.dest->moveLeft(target.width() - attribute.dest->right() - 1);
    drawImage(painter, target, drawn, attribute);
}

void SkinControl::paintBackground(QPainter& painter) const {
    const QRect area = m_widget->rect();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_backgroundColor.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backgroundColor);
        painter.drawRoundedRect(area, m_borderRound, m_borderRound);
    }
    if (!m_backgroundImage.isEmpty()) paintImage(painter, area, m_backgroundImage);
    if (m_borderColor.isValid() && m_borderSize > 0) {
        painter.setPen(QPen(m_borderColor, m_borderSize));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of the path, so a border of 2 is moved in by 1
        // to stay inside the widget.
        const qreal inset = m_borderSize / 2.0;
        painter.drawRoundedRect(QRectF(area).adjusted(inset, inset, -inset, -inset), m_borderRound,
                                m_borderRound);
    }
}

void SkinControl::notifyWindow(const QString& type, const QString& target) {
    if (SkinWindow* window = skinWindow())
        window->dispatch(Notification{type, name(), m_widget, target});
}

// Does nothing under other kinds of parent. Inside a scroll layout the parent is its content
// container, whose handler resizes it first.
void SkinControl::relayoutParent() const {
    if (auto* container = dynamic_cast<SkinContainer*>(m_widget->parentWidget()))
        container->childHintsChanged();
}

// Unknown values fall back to left here and to the vertical centre below, the same as the initial
// m_align.
Qt::Alignment horizontalAlignment(const std::string& value) {
    if (value == "center") return Qt::AlignHCenter;
    if (value == "right") return Qt::AlignRight;
    return Qt::AlignLeft;
}

Qt::Alignment verticalAlignment(const std::string& value) {
    if (value == "top") return Qt::AlignTop;
    if (value == "bottom") return Qt::AlignBottom;
    return Qt::AlignVCenter;
}

}  // namespace skin
