#include "weblog/cookie_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/paths.h"

namespace weblog {

std::filesystem::path cookieFile() {
    // Not the current folder: that may be shared or not writable, and the
    // cookies are the user's own.
    const std::filesystem::path state = platform::UserFolders().state();
    if (state.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(state, error);
    if (error) return {};
    const std::filesystem::path folder = state / "quornhaven";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (!std::filesystem::is_directory(folder, error)) return {};
    return folder / "cloud";
}

}  // namespace weblog
