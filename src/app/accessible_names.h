// Names screen readers announce for the controls that show no text of their
// own: icon buttons, check boxes (named by the text beside them), the
// language and folder boxes and the sign-in fields (by their labels), the
// progress bar and the slideshow's dots. In the window's language, renewed
// with it.
#pragma once

#include "skin/toolkit/skin_window.h"

namespace app {

void nameMainWindowControls(skin::SkinWindow& window, int language);
void nameBoxControls(skin::SkinWindow& box, int language);
void nameSignInControls(skin::SkinWindow& box, int language);

}  // namespace app
