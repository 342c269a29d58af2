// The main window's two sizes: compact shows the top area alone, full shows a
// panel below it as well. Every view of the window takes one of them.
#pragma once

#include <QSize>

#include "skin/toolkit/skin_window.h"

inline constexpr int kWindowWidth = 650;
inline constexpr int kCompactHeight = 360;
inline constexpr int kFullHeight = 560;

namespace app {

QSize mainWindowSize(bool compact);

// Sizes the window, kept on its screen as it grows (X11). The panels below
// the top area hide with it, so that neither the keyboard nor a screen reader
// finds controls outside the window.
void fitMainWindow(skin::SkinWindow& window, bool compact);

}  // namespace app
