// Standard folders of the user and the system (XDG base directories).
//
// Every function returns an empty path when the folder cannot be determined.
// XDG variables that hold relative paths are ignored, as the XDG rules ask.
#pragma once

#include <filesystem>

#include "platform/environment.h"

namespace platform {

struct UserFolders {
    explicit UserFolders(EnvironmentLookup env = processEnvironment()) : m_env(std::move(env)) {}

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

  private:
    std::filesystem::path absoluteVariable(const char* name) const;
    std::filesystem::path home() const;
    std::filesystem::path xdgOrHome(const char* variable, const char* homeRelative) const;

    EnvironmentLookup m_env;
};

}  // namespace platform
