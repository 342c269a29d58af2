/*
 * Works out which user a root process acts for and what that user's programs are to be started
 * with. An id from the environment is parsed, the user database then supplies name, home and
 * groups, and last an environment is built from these plus a fixed list of session variables. Each
 * step feeds the next, and a failure in the id, the account or the groups yields nothing rather
 * than a half-filled user.
 */
#include "platform/invoking_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <limits>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Programs of the user find the system's tools, never root's own folders.
constexpr const char* kUserPath = "/usr/local/bin:/usr/bin:/bin";
// getpwuid_r's first buffer; doubled while too small, up to the limit.
constexpr std::size_t kPasswdBuffer = 1024;
constexpr std::size_t kPasswdBufferLimit = 1 << 20;
// getgrouplist's first guess; one retry with the count it asks for.
constexpr int kGroupGuess = 32;

// The display and the language stay the user's session's.
constexpr std::array kKeptVariables = {
    "DISPLAY",          "XAUTHORITY",       "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE", "DESKTOP_SESSION",  "LANG",
    "LANGUAGE",         "LC_ALL",           "LC_CTYPE",
    "LC_NUMERIC",       "LC_TIME",          "LC_COLLATE",
    "LC_MONETARY",      "LC_MESSAGES",      "LC_PAPER",
    "LC_NAME",          "LC_ADDRESS",       "LC_TELEPHONE",
    "LC_MEASUREMENT",   "LC_IDENTIFICATION"};

// A plain decimal id; nothing for signs, blanks, overflow and the
// "no id" value (-1).
std::optional<unsigned long> parseId(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    unsigned long value = 0;
    const char* end = text->data() + text->size();
    // from_chars stops at the first character that is no digit, so "1000x" leaves stop short of
    // end and is refused.
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    // With a 32-bit uid_t the highest id that passes is 4294967294, so the casts in invokingUser
    // cannot truncate.
    if (value >= std::numeric_limits<uid_t>::max()) return std::nullopt;
    return value;
}

struct Account {
    gid_t gid = 0;
    std::string name;
    fs::path home;
};

std::optional<Account> lookUpAccount(uid_t uid) {
    for (std::size_t size = kPasswdBuffer; size <= kPasswdBufferLimit; size *= 2) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) continue;
        // An unknown user shows as error 0 with found left null, so the error code alone does not
        // tell.
        if (error != 0 || found == nullptr || entry.pw_name == nullptr) return std::nullopt;
        // The entry's strings point into buffer, which ends with this iteration; the Account needs
        // its own copies.
        return Account{entry.pw_gid, entry.pw_name, entry.pw_dir ? entry.pw_dir : ""};
    }
    return std::nullopt;
}

std::optional<std::vector<gid_t>> groupsOf(const std::string& name, gid_t gid) {
    int count = kGroupGuess;
    std::vector<gid_t> groups(count);
    if (::getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
        // The failed call has put the needed number into count, say 40 for a user in 40 groups.
        groups.resize(count);
        if (::getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) return std::nullopt;
    }
    // count is now the number written: for three groups the vector shrinks from 32 to 3. Left in
    // place, the unused elements would read as gid 0, root's group.
    groups.resize(count);
    return groups;
}

bool isSocket(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Starts from an empty list, so a variable of root's that is not named here never reaches the
// user's programs. Reads uid, name and home of user, which must be filled in before the call.
std::vector<std::string> userEnvironment(const EnvironmentLookup& env, const InvokingUser& user,
                                         const fs::path& runtimeFolders) {
    std::vector<std::string> entries = {"HOME=" + user.home.string(), "USER=" + user.name,
                                        "LOGNAME=" + user.name, std::string("PATH=") + kUserPath};
    const fs::path runtime = runtimeFolders / std::to_string(user.uid);
    std::error_code error;
    const bool hasRuntime = fs::is_directory(runtime, error);
    if (hasRuntime) {
        entries.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        if (isSocket(runtime / "bus")) {
            entries.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "bus").string());
        }
    }
    for (const char* name : kKeptVariables) {
        if (const auto value = env(name)) entries.push_back(std::string(name) + "=" + *value);
    }
    // A bare socket name lies in the runtime folder; without one it names nothing.
    if (const auto wayland = env("WAYLAND_DISPLAY");
        wayland && (hasRuntime || fs::path(*wayland).is_absolute())) {
        entries.push_back("WAYLAND_DISPLAY=" + *wayland);
    }
    return entries;
}

}  // namespace

std::optional<InvokingUser> invokingUser(const EnvironmentLookup& env, bool isRoot,
                                         const fs::path& runtimeFolders) {
    if (!isRoot) return std::nullopt;
    std::optional<unsigned long> uid;
    std::optional<unsigned long> gid;
    // The presence of SUDO_UID decides, not its validity: a malformed one ends in nothing and
    // PKEXEC_UID is not consulted.
    if (const auto sudoUid = env("SUDO_UID")) {
        uid = parseId(sudoUid);
        const auto sudoGid = env("SUDO_GID");
        if (sudoGid) {
            gid = parseId(sudoGid);
            // A SUDO_GID that is set but malformed fails the whole lookup; the account's own group
            // stands in only when the variable is absent.
            if (!gid) return std::nullopt;
        }
    } else {
        uid = parseId(env("PKEXEC_UID"));
    }
    if (!uid || *uid == 0) return std::nullopt;
    const auto account = lookUpAccount(static_cast<uid_t>(*uid));
    if (!account) return std::nullopt;
    InvokingUser user;
    user.uid = static_cast<uid_t>(*uid);
    user.gid = gid ? static_cast<gid_t>(*gid) : account->gid;
    user.name = account->name;
    user.home = account->home;
    // Needs the name and gid set above. The gid is handed over because getgrouplist adds it to the
    // result even when the group database does not list the user in it.
    const auto groups = groupsOf(user.name, user.gid);
    if (!groups) return std::nullopt;
    user.groups = *groups;
    user.environment = userEnvironment(env, user, runtimeFolders);
    return user;
}

std::optional<InvokingUser> processInvokingUser() {
    return invokingUser(processEnvironment(), ::geteuid() == 0);
}

}  // namespace platform
