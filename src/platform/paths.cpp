/*
 * Resolves the folders of the current user from environment variables, with defaults below the
 * home folder. When acting as root, a variable counts only if its folder, or the nearest existing
 * ancestor, belongs to root; others are passed over. The lookups build on each other: raw value,
 * then ownership, then the XDG fallback on home(). An empty path means that no folder could be
 * determined.
 */
#include "platform/paths.h"

#include "platform/private_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Reads one entry of user-dirs.dirs: NAME="$HOME/relative" or NAME="/absolute".
fs::path userDirsEntry(const fs::path& file, const std::string& name, const fs::path& home) {
    // The first line that starts with the name decides, even when its value turns out unusable.
    // For XDG_DESKTOP_DIR="$HOME/Desk" the value is $HOME/Desk and the result is home / "Desk".
    std::ifstream in(file);
    std::string line;
    const std::string prefix = name + "=\"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        const auto end = line.rfind('"');
        // With the closing quote missing, rfind finds the opening one, which lies inside the
        // prefix.
        if (end == std::string::npos || end < prefix.size()) return {};
        std::string value = line.substr(prefix.size(), end - prefix.size());
        const std::string homeToken = "$HOME";
        if (value.rfind(homeToken, 0) == 0) {
            if (home.empty()) return {};
            // Leading slashes must go: appending an absolute path to home would replace home
            // altogether.
            std::string rest = value.substr(homeToken.size());
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            return rest.empty() ? home : home / rest;
        }
        fs::path path(value);
        return path.is_absolute() ? path : fs::path();
    }
    return {};
}

// The folder variables the root rule looks at.
constexpr std::array kFolderVariables = {"HOME",           "XDG_DATA_HOME",   "XDG_STATE_HOME",
                                         "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                         "TMPDIR"};
// getpwuid_r's buffer for root's entry.
constexpr std::size_t kPasswdBuffer = 4096;

// The owner of the folder, or of its nearest existing ancestor.
std::optional<uid_t> ownerOfNearest(const fs::path& folder) {
    // Climbs while the path does not exist: a missing /root/.local/share is judged by /root if
    // that is the nearest one there. The climb ends where a path is its own parent.
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) return info.st_uid;
        if ((errno != ENOENT && errno != ENOTDIR) || at == at.parent_path()) return std::nullopt;
    }
}

// Asks the user database rather than HOME, which may still name another user's folder.
fs::path rootHome() {
    std::vector<char> buffer(kPasswdBuffer);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(0, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        entry.pw_dir == nullptr) {
        return {};
    }
    const fs::path home(entry.pw_dir);
    return home.is_absolute() ? home : fs::path();
}

}  // namespace

UserFolders::UserFolders(EnvironmentLookup env) : UserFolders(std::move(env), ::geteuid() == 0) {}

bool UserFolders::passesOver(const fs::path& folder) const {
    // An owner that cannot be determined compares unequal to 0, so as root such a folder is passed
    // over too.
    return m_asRoot && ownerOfNearest(folder) != uid_t{0};
}

fs::path UserFolders::rawAbsoluteVariable(const char* name) const {
    const auto value = m_env(name);
    if (!value || value->empty()) return {};
    fs::path path(*value);
    return path.is_absolute() ? path : fs::path();
}

// Returns an empty path both for an unusable variable and for one passed over; callers then take
// their default.
fs::path UserFolders::absoluteVariable(const char* name) const {
    fs::path path = rawAbsoluteVariable(name);
    return path.empty() || passesOver(path) ? fs::path() : path;
}

std::vector<std::string> UserFolders::passedOverVariables() const {
    std::vector<std::string> passed;
    for (const char* name : kFolderVariables) {
        const fs::path path = rawAbsoluteVariable(name);
        if (!path.empty() && passesOver(path))
            passed.push_back(std::string(name) + "=" + path.string());
    }
    return passed;
}

fs::path UserFolders::home() const {
    const fs::path path = rawAbsoluteVariable("HOME");
    // Only a HOME that is passed over is replaced by root's. An unset, empty or relative one stays
    // empty, and the folders that default below it become empty as well.
    if (path.empty() || !passesOver(path)) return path;
    return rootHome();
}

fs::path UserFolders::xdgOrHome(const char* variable, const char* homeRelative) const {
    fs::path path = absoluteVariable(variable);
    if (!path.empty()) return path;
    const fs::path homeDir = home();
    return homeDir.empty() ? fs::path() : homeDir / homeRelative;
}

fs::path UserFolders::temp() const {
    // A TMPDIR that is accepted here but does not exist leads to an empty result below, not to the
    // cache folder.
    fs::path path = absoluteVariable("TMPDIR");
    if (path.empty()) {
        // Each user gets a temp folder of their own, as on the system the
        // installer was first written for: in a shared /tmp another user
        // could take the names first.
        const fs::path cacheDir = cache();
        if (cacheDir.empty()) return {};
        path = cacheDir / "quornhaven" / "tmp";
        if (!ensurePrivateFolder(path)) return {};
    }
    std::error_code error;
    // canonical fails on a missing path, so the result is an existing folder with its links
    // resolved.
    fs::path canonical = fs::canonical(path, error);
    if (error || !fs::is_directory(canonical, error)) return {};
    return canonical;
}

fs::path UserFolders::desktop() const {
    const fs::path homeDir = home();
    // Without a config folder there is no user-dirs file; a relative name
    // would read whatever lies in the working folder.
    const fs::path configDir = config();
    if (!configDir.empty()) {
        const fs::path configured =
            userDirsEntry(configDir / "user-dirs.dirs", "XDG_DESKTOP_DIR", homeDir);
        // The configured desktop must pass the same ownership rule as the variables, as the file
        // may point anywhere.
        if (!configured.empty() && !passesOver(configured)) return configured;
    }
    return homeDir.empty() ? fs::path() : homeDir / "Desktop";
}

fs::path UserFolders::data() const {
    return xdgOrHome("XDG_DATA_HOME", ".local/share");
}

fs::path UserFolders::state() const {
    return xdgOrHome("XDG_STATE_HOME", ".local/state");
}

fs::path UserFolders::cache() const {
    return xdgOrHome("XDG_CACHE_HOME", ".cache");
}

fs::path UserFolders::config() const {
    return xdgOrHome("XDG_CONFIG_HOME", ".config");
}

fs::path UserFolders::runtime() const {
    return absoluteVariable("XDG_RUNTIME_DIR");
}

fs::path UserFolders::programFiles(bool isRoot) const {
    // The argument alone chooses /opt here; data() still follows the root rule set at
    // construction.
    return isRoot ? fs::path("/opt") : data();
}

fs::path UserFolders::programFiles() const {
    return programFiles(geteuid() == 0);
}

}  // namespace platform
