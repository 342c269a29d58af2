// The skin package built into the executable.
#pragma once

#include <memory>
#include <string>

#include "skin/data/skin_package.h"

namespace skin {

// Read once; null with `error` set when the embedded archive is unreadable.
std::shared_ptr<const SkinPackage> embeddedSkin(std::string& error);

}  // namespace skin
