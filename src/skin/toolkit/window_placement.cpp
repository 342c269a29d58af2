/*
 * Clamps a window's frame to its screen's available area and moves the window only when its corner
 * changes.
 */
#include "skin/toolkit/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace skin {

QRect insideArea(const QRect& window, const QRect& area) {
    // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 1919, a window
    // 400 wide at 1700 moves to 1520. The outer max lets the left edge win.
    const int x = std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width()));
    const int y = std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height()));
    return QRect(QPoint(x, y), window.size());
}

void keepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect placed = insideArea(window.frameGeometry(), screen->availableGeometry());
    if (placed.topLeft() != window.frameGeometry().topLeft()) window.move(placed.topLeft());
}

}  // namespace skin
