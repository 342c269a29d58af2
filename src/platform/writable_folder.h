// A folder that is to take files, such as the installation folder.
#pragma once

#include <filesystem>

#include "platform/private_folder.h"

namespace platform {

// Makes the folder (and its missing parents) when it is missing. None when
// it then is a folder this process may write in; otherwise why not.
FolderRefusal makeWritableFolder(const std::filesystem::path& folder);

}  // namespace platform
