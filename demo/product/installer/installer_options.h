// The installer's command line, read the way Inno Setup reads its switches:
// "/NAME" or "/NAME=value", names in any case. The installer has no wizard,
// so /SILENT, /VERYSILENT, /SP- and /NORESTART change nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace demo::installer {

inline constexpr const char* kDefaultLanguage = "en";

struct InstallerOptions {
    // /DIR, without trailing '/'; nothing when absent or empty.
    std::optional<std::filesystem::path> folder;
    // /LANG, kDefaultLanguage when absent or empty.
    std::string language = kDefaultLanguage;
    // /LOG=<file>; nothing when absent or empty.
    std::optional<std::filesystem::path> logFile;
    // Arguments that are no switch of ours, as given.
    std::vector<std::string> unknownSwitches;
};

// arguments without the program name. A later switch wins over an earlier one.
InstallerOptions parseInstallerOptions(const std::vector<std::string>& arguments);

// The arguments as one line; those holding a blank are put in double quotes.
std::string commandLineText(const std::vector<std::string>& arguments);

// Where the product goes without /DIR: /opt/Quornhaven/Oskra for root, the
// user's data folder + /Quornhaven/Oskra otherwise; empty when unknown.
std::filesystem::path defaultInstallFolder(const platform::UserFolders& folders, bool isRoot);

}  // namespace demo::installer
