#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

bool ensurePrivateFolder(const std::filesystem::path& folder) {
    std::string name = folder.string();
    // A trailing "/" would make lstat follow a link in the last component.
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (name.empty()) return false;

    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    if (!parent.empty()) {
        std::error_code ignored;  // a missing parent makes the checks below fail
        std::filesystem::create_directories(parent, ignored);
    }
    if (mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) return false;

    // Whatever was there already must be ours alone: another user could have
    // prepared it under a shared parent such as /tmp.
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

}  // namespace platform
