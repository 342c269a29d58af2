/*
 * Reads the installer's switches into InstallerOptions, renders the arguments as one line of text
 * and works out the default folder. Parsing cannot reject a command line: what it does not
 * recognise is collected in unknownSwitches for the caller to handle.
 */
#include "demo/product/installer/installer_options.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace demo::installer {
namespace {

constexpr std::string_view kInertSwitches[] = {"/SILENT", "/VERYSILENT", "/SP-", "/NORESTART"};
constexpr std::string_view kFolderSwitch = "/DIR";
constexpr std::string_view kLanguageSwitch = "/LANG";
constexpr std::string_view kLogSwitch = "/LOG";
constexpr const char* kProductFolder = "Quornhaven/Oskra";

std::string upperCase(std::string_view text) {
    std::string upper(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// "/DIR=/opt/x/" -> "/opt/x"; the root folder stays "/".
std::filesystem::path withoutTrailingSlashes(std::string value) {
    while (value.size() > 1 && value.ends_with('/')) value.pop_back();
    return value;
}

}  // namespace

InstallerOptions parseInstallerOptions(const std::vector<std::string>& arguments) {
    InstallerOptions options;
    for (const auto& argument : arguments) {
        const auto equals = argument.find('=');
        // Split at the first '=', so a value may contain more of them: "/log=/tmp/a=b" gives the
        // name "/LOG" and the value "/tmp/a=b". Without '=', equals is npos and substr takes the
        // whole argument.
        const std::string name = upperCase(std::string_view(argument).substr(0, equals));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? argument.substr(equals + 1) : std::string();
        // The inert switches match without a value only. "/SILENT=1" falls through to the unknown
        // ones, as does "/DIR" without '='.
        if (!hasValue && std::ranges::find(kInertSwitches, name) != std::end(kInertSwitches)) {
            continue;
        }
        if (hasValue && name == kFolderSwitch) {
            // An empty value undoes an earlier switch: "/DIR=/a" followed by "/DIR=" leaves no
            // folder, and the default applies again.
            options.folder =
                value.empty() ? std::nullopt : std::optional(withoutTrailingSlashes(value));
        } else if (hasValue && name == kLanguageSwitch) {
            options.language = value.empty() ? kDefaultLanguage : value;
        } else if (hasValue && name == kLogSwitch) {
            options.logFile =
                value.empty() ? std::nullopt : std::optional<std::filesystem::path>(value);
        } else {
            options.unknownSwitches.push_back(argument);
        }
    }
    return options;
}

std::string commandLineText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += ' ';
        // An empty argument is quoted too, since it would otherwise vanish from the line.
        const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        text += quoted ? "\"" + argument + "\"" : argument;
    }
    return text;
}

std::filesystem::path defaultInstallFolder(const platform::UserFolders& folders, bool isRoot) {
    const std::filesystem::path base = folders.programFiles(isRoot);
    // An empty base is passed on as it is, because appending to it would yield a relative path
    // below the current directory.
    return base.empty() ? base : base / kProductFolder;
}

}  // namespace demo::installer
