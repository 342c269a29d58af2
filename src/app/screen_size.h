// The screen the installer shows on, as the window system reports it.
#pragma once

#include "install/machine_info.h"

namespace FuntionImpl {

// The primary screen; all zero without one.
install::ScreenSize GetScreenSize();

}  // namespace FuntionImpl
