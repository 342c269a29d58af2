// Standard folders of the user and the system (XDG base directories).
//
// Every function returns an empty path when the folder cannot be determined.
// XDG variables that hold relative paths are ignored, as the XDG rules ask.
//
// As root a folder variable counts only when root owns the folder (while it
// is missing: its nearest existing ancestor): `sudo -E` hands on the user's
// HOME and XDG variables, and what root made there would break the user's
// own runs. A variable passed over counts as unset; HOME then comes from
// root's entry in the user database.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace platform {

struct UserFolders {
    // Root when the effective uid is 0.
    explicit UserFolders(EnvironmentLookup env = processEnvironment());
    UserFolders(EnvironmentLookup env, bool asRoot) : m_env(std::move(env)), m_asRoot(asRoot) {}

    // $TMPDIR, else the user's own cache() / "quornhaven/tmp" (made private,
    // 0700, when missing), made canonical; empty when it cannot be used.
    std::filesystem::path temp() const;
    // $XDG_CACHE_HOME or $HOME/.cache.
    std::filesystem::path cache() const;
    // XDG_DESKTOP_DIR from user-dirs.dirs, else $HOME/Desktop.
    std::filesystem::path desktop() const;
    // $XDG_DATA_HOME or $HOME/.local/share.
    std::filesystem::path data() const;
    // $XDG_STATE_HOME or $HOME/.local/state.
    std::filesystem::path state() const;
    // $XDG_CONFIG_HOME or $HOME/.config.
    std::filesystem::path config() const;
    // $XDG_RUNTIME_DIR; empty when unset.
    std::filesystem::path runtime() const;
    // Where programs are installed: /opt for root, the data folder otherwise.
    std::filesystem::path programFiles(bool isRoot) const;
    std::filesystem::path programFiles() const;

    // $HOME; as root, root's own home when the root rule passes $HOME over.
    std::filesystem::path home() const;

    // "NAME=value" of each folder variable the root rule passes over.
    std::vector<std::string> passedOverVariables() const;

  private:
    // The variable's absolute path; empty when unset, relative or passed over.
    std::filesystem::path absoluteVariable(const char* name) const;
    std::filesystem::path rawAbsoluteVariable(const char* name) const;
    bool passesOver(const std::filesystem::path& folder) const;
    std::filesystem::path xdgOrHome(const char* variable, const char* homeRelative) const;

    EnvironmentLookup m_env;
    bool m_asRoot;
};

}  // namespace platform
