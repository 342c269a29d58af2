// This process's own environment, set at the very start, before any library
// (Qt, GLib, libdbus) reads it:
// - as root, the folder variables the root rule passes over (`sudo -E` hands
//   on the user's HOME and XDG folders) are replaced by root's, so that no
//   library writes into the user's home;
// - without a session bus address and no bus in the runtime folder, the
//   address says there is none: libdbus and GDBus would otherwise autolaunch
//   a session bus (dbus-launch) that outlives the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace platform {

// An address of a transport nobody knows: connecting fails at once.
inline constexpr const char* kNoSessionBus = "disabled:";

struct EnvironmentEdit {
    enum class Reason { NotRootsFolder, NoSessionBus };

    std::string name;
    std::optional<std::string> value;  // nothing: unset
    std::string before;                // empty when it was unset
    Reason reason;
};

// What to change; asRoot as for UserFolders.
std::vector<EnvironmentEdit> ownEnvironmentEdits(const EnvironmentLookup& env, bool asRoot);

// Applies the edits to the process environment. Only while no other thread
// runs: setenv is not safe beside readers.
void applyEnvironmentEdits(const std::vector<EnvironmentEdit>& edits);

}  // namespace platform
