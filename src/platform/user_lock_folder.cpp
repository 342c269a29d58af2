/*
 * Picks the folder for this user's locks: the per-user runtime folder if it passes both checks,
 * else one under the shared folder, else an empty path.
 */
#include "platform/user_lock_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/invoking_user.h"
#include "platform/private_folder.h"

namespace platform {
namespace {

constexpr const char* kSharedFolder = "/tmp";
constexpr const char* kSharedPrefix = "quornhaven-";

// lstat does not follow links, so a symbolic link to a folder is refused.
bool isRealFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::filesystem::path userLockFolder(const std::filesystem::path& runtimeFolders,
                                     const std::filesystem::path& shared) {
    const std::string uid = std::to_string(::geteuid());
    // Never made here: the login manager makes it, and removes it at logout.
    const std::filesystem::path runtime = runtimeFolders / uid;
    // The existence test must come first, because ensurePrivateFolder makes a missing folder.
    if (isRealFolder(runtime) && ensurePrivateFolder(runtime)) return runtime;
    const std::filesystem::path own = shared / (kSharedPrefix + uid);
    return ensurePrivateFolder(own) ? own : std::filesystem::path();
}

std::filesystem::path userLockFolder() {
    return userLockFolder(kRuntimeFolders, kSharedFolder);
}

}  // namespace platform
