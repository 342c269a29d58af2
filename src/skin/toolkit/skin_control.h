// What every control of a skin adds to its Qt widget: its layout hints,
// background, text and the notifications it raises.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

#include "skin/toolkit/image_cache.h"

class QPainter;

namespace skin {

class SkinWindow;

struct LayoutHints {
    int width = 0;  // 0: takes what the container gives
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    QMargins padding;  // room kept around the control
    bool floating = false;
    QRect floatRect;  // with floating: the control's place in its container
};

class SkinControl {
  public:
    explicit SkinControl(QWidget* widget) : m_widget(widget) {}
    virtual ~SkinControl() = default;
    SkinControl(const SkinControl&) = delete;
    SkinControl& operator=(const SkinControl&) = delete;

    QWidget* widget() const { return m_widget; }
    QString name() const { return m_widget->objectName(); }

    const LayoutHints& hints() const { return m_hints; }
    void setFixedWidthHint(int width);
    void setFixedHeightHint(int height);

    virtual QString text() const { return m_text; }
    virtual void setText(const QString& text);
    // The window's colour for disabled text, unless the skin gave one.
    void useDefaultDisabledTextColor(const QColor& colour);
    QString backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QString& image);

    // Takes one layout attribute; false for attributes this control ignores.
    virtual bool applyAttribute(const std::string& name, const std::string& value);
    // Called once every attribute and child is in place.
    virtual void finishBuild() {}

  protected:
    SkinWindow* skinWindow() const;
    QPixmap picture(const QString& image, ImageAttribute* attribute = nullptr) const;
    // Background colour, background picture and border, in that order.
    void paintBackground(QPainter& painter) const;
    void paintImage(QPainter& painter, const QRect& target, const QString& image) const;
    void notifyWindow(const QString& type, const QString& target = {});
    // Asks the container to place its children again.
    void relayoutParent() const;
    void announceNameChange() const;

    QString m_text;
    QColor m_textColor = QColor(0x33, 0x33, 0x33);
    QColor m_disabledTextColor = QColor(0xA0, 0xA0, 0xA0);
    bool m_disabledTextColorFromSkin = false;
    int m_font = -1;
    QMargins m_textPadding;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;

  private:
    QWidget* m_widget;
    LayoutHints m_hints;
    QString m_backgroundImage;
    QColor m_backgroundColor;
    QColor m_borderColor;
    int m_borderSize = 0;
    int m_borderRound = 0;
};

// The skin control behind a widget; null for other widgets.
inline SkinControl* asControl(QWidget* widget) {
    return dynamic_cast<SkinControl*>(widget);
}

// Text alignment from "align"/"valign" values ("left", "center", "right",
// "top", "vcenter", "bottom").
Qt::Alignment horizontalAlignment(const std::string& value);
Qt::Alignment verticalAlignment(const std::string& value);

}  // namespace skin
