// How the skin's windows and controls reach assistive technology (a screen
// reader over AT-SPI): each with its role, a name, its states and what can
// be done to it. Qt's own interfaces serve the combo box and the edit box.
#pragma once

namespace skin {

// Registers the skin's interfaces with Qt; once per process is enough.
void installAccessibility();

}  // namespace skin
