// The screen the installer shows on, in physical pixels.
#pragma once

struct ScreenSize {
    int width = 0;
    int height = 0;
    double scale = 1.0;  // physical pixels per logical pixel
};

namespace FuntionImpl {

// The primary screen; all zero without one.
ScreenSize GetScreenSize();

}  // namespace FuntionImpl
