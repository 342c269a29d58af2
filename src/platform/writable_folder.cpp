/*
 * Creates a folder path if needed, then requires a directory with write and search permission,
 * both needed to add files; the first failure becomes the refusal.
 */
#include "platform/writable_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

FolderRefusal makeWritableFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return FolderRefusal::CannotCreate;
    // Makes the filesystem calls report failures here instead of throwing.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return refusalOfError(error.value());
    if (!std::filesystem::is_directory(folder, error)) return FolderRefusal::NotAFolder;
    // Checked as the process will write, with its effective ids.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return refusalOfError(errno);
    return FolderRefusal::None;
}

}  // namespace platform
