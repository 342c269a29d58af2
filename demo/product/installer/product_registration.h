// The product's uninstall key in the machine registry store, with the values
// Inno Setup writes there and Setup reads back.
#pragma once

#include <filesystem>
#include <string>

#include "demo/product/installer/install_failure.h"
#include "platform/registry.h"

namespace demo::installer {

// SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{Quornhaven Oskra}_is1
std::string uninstallKeyPath();

// Creates the key (and its parents) or updates it: DisplayName,
// DisplayVersion, InstallLocation (folder), Inno Setup: Language (language)
// and Publisher.
StepResult registerUninstallKey(const platform::Registry& store,
                                const std::filesystem::path& folder, const std::string& language);

}  // namespace demo::installer
