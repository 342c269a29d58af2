// Folders the installer makes: missing components are created 0755 whatever
// the umask, existing ones are left as they are.
#pragma once

#include <filesystem>

#include "demo/product/installer/install_failure.h"

namespace demo::installer {

StepResult createFolders(const std::filesystem::path& folder);

}  // namespace demo::installer
