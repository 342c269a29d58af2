// Where this user's locks lie (one Setup per downloader id, one installer
// per product). Every process of the user must find the same folder, however
// its environment differs (a terminal without XDG_RUNTIME_DIR, su, a desktop
// launcher), so the folder derives from the effective uid alone.
#pragma once

#include <filesystem>

namespace platform {

// "<runtimeFolders>/<uid>" when the system made it for the user (a real
// folder of theirs that nobody else may write), else "<shared>/quornhaven-<uid>",
// made private (0700) when missing; empty when neither can be used (another
// user took the name first).
std::filesystem::path userLockFolder(const std::filesystem::path& runtimeFolders,
                                     const std::filesystem::path& shared);
std::filesystem::path userLockFolder();

}  // namespace platform
