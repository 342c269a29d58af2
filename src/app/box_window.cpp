/*
 * Adjusts a box built from a skin before it shows: its owner, its reading direction and its
 * height. The fitting functions change the skin's size hints, and do nothing when a named control
 * is missing.
 */
#include "app/box_window.h"

#include <QLabel>
#include <QWindow>
#include <algorithm>

#include "install/language_rules.h"
#include "skin/toolkit/skin_container.h"
#include "skin/toolkit/skin_window.h"

namespace app {

void attachToOwner(skin::SkinWindow& box, QWidget* owner) {
    if (!owner) return;
    if (owner->isMinimized()) owner->showNormal();
    // Asking for the id creates the native window; until then windowHandle() is null and no parent
    // could be set.
    box.winId();
    if (QWindow* handle = box.windowHandle()) handle->setTransientParent(owner->windowHandle());
}

void followLanguageDirection(QWidget& box, int language) {
    box.setLayoutDirection(install::isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);
}

void fitTextHeight(skin::SkinWindow& box, const char* text, int minimum) {
    skin::SkinControl* control = box.control(text);
    auto* label = control ? dynamic_cast<QLabel*>(control->widget()) : nullptr;
    if (!label) return;
    // Before the box first shows, its layout has not given the text a width yet.
    const int width = control->hints().width > 0 ? control->hints().width : label->width();
    control->setFixedHeightHint(std::max(label->heightForWidth(width), minimum));
}

void fitRowToColumn(skin::SkinWindow& box, const char* row, const char* column) {
    skin::SkinControl* rowControl = box.control(row);
    const auto* columnControl = box.find<skin::SkinContainer>(column);
    if (!rowControl || !columnControl) return;
    const int skinHeight = rowControl->hints().height;
    const int needed = columnControl->contentHeight();
    if (needed <= skinHeight) return;
    // The old height was read above, before this replaces it. A 60 high row with 84 of content
    // becomes 84, and the box grows by 24.
    rowControl->setFixedHeightHint(needed);
    box.setSkinSize(QSize(box.width(), box.height() + needed - skinHeight));
}

}  // namespace app
