/*
 * Maps the compact flag to 650 by 360 or 650 by 560 and fits the window and its panels to it.
 */
#include "app/main_window_size.h"

#include "app/control_names.h"

namespace app {

QSize mainWindowSize(bool compact) {
    return {kWindowWidth, compact ? kCompactHeight : kFullHeight};
}

void fitMainWindow(skin::SkinWindow& window, bool compact) {
    window.setControlVisible(kSettingsControls.panels, !compact);
    window.setSkinSize(mainWindowSize(compact));
    window.update();
}

}  // namespace app
