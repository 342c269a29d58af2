// The user a root run acts for: started with sudo or pkexec, Setup installs
// as root but shows the user's desktop things (the product, the browser,
// the file manager) as that user, with an environment of theirs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace platform {

struct InvokingUser {
    uid_t uid = 0;
    gid_t gid = 0;              // the primary group
    std::vector<gid_t> groups;  // every group of the user, the primary among them
    std::string name;
    std::filesystem::path home;  // as the user database has it
    // "NAME=value" entries: what the user's programs are started with.
    std::vector<std::string> environment;
};

// Where the per-user runtime folders lie ("<folder>/<uid>").
inline const std::filesystem::path kRuntimeFolders = "/run/user";

// The user named by SUDO_UID (SUDO_GID, else the user's own group) or by
// PKEXEC_UID when isRoot; nothing when not root, when neither is set, when
// a value is not a plain number, when it names root, or when the user
// database does not know the user.
std::optional<InvokingUser> invokingUser(
    const EnvironmentLookup& env, bool isRoot,
    const std::filesystem::path& runtimeFolders = kRuntimeFolders);

// The user this process acts for (effective uid, process environment).
std::optional<InvokingUser> processInvokingUser();

}  // namespace platform
