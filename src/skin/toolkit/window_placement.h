// Where a window the program places may go: wholly on its screen.
#pragma once

#include <QRect>

class QWidget;

namespace skin {

// The window's rectangle moved up and left as far as needed to lie inside
// area; a window larger than the area keeps its top left corner in it.
QRect insideArea(const QRect& window, const QRect& area);

// Moves a shown window back inside its screen's available geometry. Where
// the compositor places windows (Wayland) the move is not honoured, which
// is why the windows there never grow.
void keepOnScreen(QWidget& window);

}  // namespace skin
