/*
 * Reports the primary screen's size in physical pixels together with its scale.
 */
#include "app/screen_size.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace FuntionImpl {

install::ScreenSize GetScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const double scale = screen->devicePixelRatio();
    // Qt gives the size in scaled units: 1280 wide at a scale of 1.5 is 1920 pixels. Rounding
    // keeps a product just below a whole number from losing a pixel.
    const QSize logical = screen->size();
    return {static_cast<int>(std::lround(logical.width() * scale)),
            static_cast<int>(std::lround(logical.height() * scale)), scale};
}

}  // namespace FuntionImpl
