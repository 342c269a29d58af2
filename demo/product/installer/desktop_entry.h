// The product's entry in the desktop's application menu: a Desktop Entry
// file, quornhaven-oskra.desktop.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "demo/product/installer/install_failure.h"
#include "platform/environment.h"

namespace demo::installer {

// Where menu entries go: $XDG_DATA_HOME/applications when set (for root too,
// so that a session with data of its own keeps the entry there), else
// /usr/local/share/applications for root and ~/.local/share/applications for
// others. Empty when unknown.
std::filesystem::path applicationsFolder(const platform::EnvironmentLookup& env, bool isRoot);

// program as one argument of an Exec key: quoted, with the escapes the
// Desktop Entry rules ask for.
std::string execArgument(std::string_view program);

// The file's text for a product installed in folder.
std::string desktopEntryText(const std::filesystem::path& folder);

// Writes (or replaces) the entry in applications, creating that folder;
// written is set to the file's path.
StepResult writeDesktopEntry(const std::filesystem::path& applications,
                             const std::filesystem::path& folder, std::filesystem::path& written);

}  // namespace demo::installer
