#include "platform/own_environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"

namespace platform {
namespace {

constexpr const char* kHome = "HOME";
constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS";
// The socket both libraries look for when no address is set.
constexpr const char* kRuntimeBus = "bus";

// Both libraries take the runtime folder's socket only when it is ours.
bool hasOwnBus(const std::filesystem::path& runtime) {
    struct stat info {};
    return !runtime.empty() && ::stat((runtime / kRuntimeBus).c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

std::vector<EnvironmentEdit> ownEnvironmentEdits(const EnvironmentLookup& env, bool asRoot) {
    const UserFolders folders(env, asRoot);
    std::vector<EnvironmentEdit> edits;
    // Unset XDG variables fall back below HOME, which becomes root's.
    for (const std::string& entry : folders.passedOverVariables()) {
        const auto equals = entry.find('=');
        EnvironmentEdit edit{entry.substr(0, equals), std::nullopt, entry.substr(equals + 1),
                             EnvironmentEdit::Reason::NotRootsFolder};
        if (edit.name == kHome && !folders.home().empty()) edit.value = folders.home().string();
        edits.push_back(std::move(edit));
    }
    const auto address = env(kSessionBus);
    if ((!address || address->empty()) && !hasOwnBus(folders.runtime())) {
        edits.push_back({kSessionBus, std::string(kNoSessionBus), address.value_or(""),
                         EnvironmentEdit::Reason::NoSessionBus});
    }
    return edits;
}

void applyEnvironmentEdits(const std::vector<EnvironmentEdit>& edits) {
    for (const EnvironmentEdit& edit : edits) {
        if (edit.value) {
            ::setenv(edit.name.c_str(), edit.value->c_str(), 1);
        } else {
            ::unsetenv(edit.name.c_str());
        }
    }
}

}  // namespace platform
