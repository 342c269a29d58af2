/*
 * Creates a folder path one component at a time from the front, so each parent exists before its
 * child is tried.
 */
#include "demo/product/installer/folder_creation.h"

#include <sys/stat.h>

#include <cerrno>

namespace demo::installer {
namespace {

constexpr mode_t kFolderMode = 0755;

InstallFailure folderFailure(const std::filesystem::path& folder, int error) {
    return systemFailure("Cannot create the folder \"" + folder.string() + "\"", error);
}

}  // namespace

StepResult createFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder.lexically_normal()) {
        if (component.empty()) continue;  // the end of a path with a trailing '/'
        partial /= component;
        if (mkdir(partial.c_str(), kFolderMode) == 0) {
            // mkdir's mode is reduced by the umask: under 0077, 0755 would become 0700. chmod sets
            // the full mode.
            if (chmod(partial.c_str(), kFolderMode) != 0) return folderFailure(partial, errno);
            continue;
        }
        if (errno != EEXIST) return folderFailure(partial, errno);
        // EEXIST is also reported for a plain file. stat follows symbolic links, so a link to a
        // folder is accepted.
        struct stat info {};
        if (stat(partial.c_str(), &info) != 0) return folderFailure(partial, errno);
        if (!S_ISDIR(info.st_mode)) return folderFailure(partial, ENOTDIR);
    }
    return std::nullopt;
}

}  // namespace demo::installer
