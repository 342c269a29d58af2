// Whether the user's desktop asks programs to keep motion down.
#pragma once

#include <filesystem>

#include "platform/paths.h"

namespace platform {

// GNOME's animations switched off (org.gnome.desktop.interface
// enable-animations, read with the gsettings program given), or KDE's
// animation speed set to instant (AnimationDurationFactor=0 in the [KDE]
// group of kdeglobals in the user's config folder). False where neither
// says so or neither can be read.
bool prefersReducedMotion(const UserFolders& folders,
                          const std::filesystem::path& gsettings = "/usr/bin/gsettings");

}  // namespace platform
