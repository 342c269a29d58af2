/*
 * Describes the operating system from os-release files and the kernel's machine name. The file is
 * parsed into a map of unquoted values, from which the best available name is picked.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>

namespace platform {
namespace {

// Values are shell-style: optionally in single or double quotes, with
// backslash escapes inside double quotes.
std::string unquote(std::string_view value) {
    // Between single quotes a backslash is an ordinary character, so the inside is taken as it
    // stands.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    std::string text;
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Skips the backslash and keeps what follows: a\"b becomes a"b. A backslash at the very
        // end has nothing to escape and is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

std::map<std::string, std::string> readAssignments(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) continue;
        // A key that occurs twice keeps its last value, as in a shell.
        values[line.substr(0, equals)] = unquote(std::string_view(line).substr(equals + 1));
    }
    return values;
}

}  // namespace

std::string osReleaseDescription(const std::filesystem::path& file) {
    const auto values = readAssignments(file);
    const auto find = [&](const char* key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    // An empty PRETTY_NAME counts as absent. With NAME "Foo" and VERSION "1.2" the result is "Foo
    // 1.2"; a VERSION without a NAME yields an empty string.
    if (auto pretty = find("PRETTY_NAME"); !pretty.empty()) return pretty;
    std::string name = find("NAME");
    const std::string version = find("VERSION");
    if (!name.empty() && !version.empty()) name += " " + version;
    return name;
}

std::string osDescription() {
    std::string description = osReleaseDescription("/etc/os-release");
    return description.empty() ? osReleaseDescription("/usr/lib/os-release") : description;
}

// The name s390x is tested apart because it is 64-bit without having "64" in it; i686 matches
// neither test.
bool isMachine64Bit(std::string_view machine) {
    // x86_64, aarch64, ppc64(le), s390x, riscv64, mips64, sparc64, loongarch64, ia64 ...
    return machine.find("64") != std::string_view::npos || machine == "s390x";
}

bool isOs64Bit() {
    utsname info{};
    return uname(&info) == 0 && isMachine64Bit(info.machine);
}

}  // namespace platform
