// Whether the desktop blends windows with per-pixel alpha: on X11 when a
// compositing manager runs, always on Wayland and offscreen, never elsewhere
// (framebuffer platforms).
#pragma once

namespace skin {

bool desktopBlendsWindows();

}  // namespace skin
