#include "skin/toolkit/skin_widgets.h"

#include <QAccessible>
#include <QPainter>

#include "skin/toolkit/attributes.h"
#include "skin/toolkit/skin_window.h"

namespace skin {

SkinEdit::SkinEdit(QWidget* parent) : QLineEdit(parent), SkinControl(this) {
    setFrame(false);
    // Typing starts with a click or Tab, not when the window opens.
    setFocusPolicy(Qt::StrongFocus);
}

bool SkinEdit::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "text") {
        QLineEdit::setText(QString::fromStdString(value));
        return true;
    }
    if (name == "readonly") {
        setReadOnly(parseBool(value));
        return true;
    }
    if (name == "password") {
        // Qt then keeps the text off the clipboard, input methods and screen readers.
        setEchoMode(parseBool(value) ? QLineEdit::Password : QLineEdit::Normal);
        return true;
    }
    return SkinControl::applyAttribute(name, value);
}

void SkinEdit::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        paintBackground(painter);
    }
    QLineEdit::paintEvent(event);
}

void SkinEdit::finishBuild() {
    if (SkinWindow* window = skinWindow())
        setFont(m_font >= 0 ? fontAt(window->theme().fonts, m_font) : window->defaultFont());
    setTextMargins(m_textPadding);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, m_textColor);
    // The skin draws the box; Qt draws only the text.
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
}

SkinProgress::SkinProgress(QWidget* parent) : QWidget(parent), SkinControl(this) {}

bool SkinProgress::applyAttribute(const std::string& name, const std::string& value) {
    if (name == "foreimage") {
        m_foreImage = QString::fromStdString(value);
    } else if (name == "min") {
        m_minimum = parseInt(value).value_or(0);
    } else if (name == "max") {
        m_maximum = parseInt(value).value_or(100);
    } else if (name == "value") {
        m_value = parseInt(value).value_or(0);
    } else if (name == "hor" || name == "isstretchfore") {
        // Always horizontal, always stretched.
    } else {
        return SkinControl::applyAttribute(name, value);
    }
    return true;
}

void SkinProgress::setValue(int value) {
    const int clamped = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (clamped == m_value) return;
    m_value = clamped;
    update();
    QAccessibleValueChangeEvent changed(this, m_value);
    QAccessible::updateAccessibility(&changed);
}

void SkinProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter);
    const int span = m_maximum - m_minimum;
    if (span <= 0 || m_foreImage.isEmpty()) return;
    const int filled = width() * (std::clamp(m_value, m_minimum, m_maximum) - m_minimum) / span;
    // Stretched over the filled part, its unscaled corners keep the rounded
    // ends; below its own height it is clipped instead of squeezed.
    if (filled <= 0) return;
    // Right-to-left languages fill the bar from the right.
    QRect bar(0, 0, std::max(filled, height()), height());
    if (isRightToLeft()) bar.moveRight(width() - 1);
    painter.setClipRect(isRightToLeft() ? QRect(width() - filled, 0, filled, height())
                                        : QRect(0, 0, filled, height()));
    paintImage(painter, bar, m_foreImage);
}

void SkinPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter);
}

}  // namespace skin
