// Folders that only this user may write, for files written under a shared
// parent such as /tmp.
#pragma once

#include <filesystem>

namespace platform {

// Creates the folder (and missing parents) with mode 0700 when it is
// missing. True only when it then is a real folder (not a link) owned by
// the effective user and writable by nobody else.
bool ensurePrivateFolder(const std::filesystem::path& folder);

}  // namespace platform
