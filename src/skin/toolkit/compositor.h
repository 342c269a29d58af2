// Whether the desktop blends windows with per-pixel alpha. On X11 that
// takes a compositing manager; other platforms (Wayland, offscreen) always do.
#pragma once

namespace skin {

bool desktopBlendsWindows();

}  // namespace skin
