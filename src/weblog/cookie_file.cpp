#include "weblog/cookie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // libcurl keeps the mode of an existing jar when it rewrites it, so the
    // jar is made private before libcurl first writes it.
    const std::filesystem::path jar = folder / "cloud";
    const int fd = ::open(jar.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const bool isPrivate = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return isPrivate ? jar : std::filesystem::path();
}

}  // namespace weblog
