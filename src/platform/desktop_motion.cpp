/*
 * Answers whether the desktop wants little motion by asking two sources: KDE's settings file,
 * parsed here line by line, and GNOME's setting, read by running gsettings. Whatever is missing or
 * unreadable counts as no such wish.
 */
#include "platform/desktop_motion.h"

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/program_output.h"

namespace platform {
namespace {

constexpr auto kSettingsTimeout = std::chrono::seconds(2);

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The existence check avoids starting a program that is not there. The output is trimmed since it
// may end in a newline, which would spoil the comparison.
bool gnomeAnimationsOff(const std::filesystem::path& gsettings) {
    std::error_code missing;
    if (!std::filesystem::exists(gsettings, missing)) return false;
    const auto answer = programOutput(
        gsettings, {"get", "org.gnome.desktop.interface", "enable-animations"}, kSettingsTimeout);
    return answer && trimmed(*answer) == "false";
}

bool kdeAnimationsInstant(const UserFolders& folders) {
    const std::filesystem::path config = folders.config();
    if (config.empty()) return false;
    std::ifstream in(config / "kdeglobals");
    bool inKdeGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = trimmed(line);
        if (text.starts_with('[')) {
            inKdeGroup = text == "[KDE]";
            continue;
        }
        constexpr std::string_view kKey = "AnimationDurationFactor";
        if (!inKdeGroup || !text.starts_with(kKey)) continue;
        // What follows the key must be an equals sign, blanks aside, so a longer key that merely
        // begins with this name is passed over.
        const std::string_view rest = trimmed(text.substr(kKey.size()));
        if (!rest.starts_with('=')) continue;
        const std::string_view value = trimmed(rest.substr(1));
        double factor = 1.0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
        // The whole value must be a number: "0" and "0.0" give true, "0.5" false, while "0x" is
        // skipped and reading continues.
        if (error == std::errc() && end == value.data() + value.size()) return factor == 0.0;
    }
    return false;
}

}  // namespace

bool prefersReducedMotion(const UserFolders& folders, const std::filesystem::path& gsettings) {
    // The file is read first; gsettings is started only if KDE's answer is no.
    return kdeAnimationsInstant(folders) || gnomeAnimationsOff(gsettings);
}

}  // namespace platform
