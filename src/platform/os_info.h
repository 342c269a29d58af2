// Facts about the operating system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// PRETTY_NAME of an os-release file, else NAME and VERSION; empty when the
// file is missing or names nothing.
std::string osReleaseDescription(const std::filesystem::path& file);
// The same for the system's own file (/etc/os-release, else /usr/lib/os-release).
std::string osDescription();

// Whether a kernel machine name (uname -m) is a 64-bit architecture.
bool isMachine64Bit(std::string_view machine);
// Whether the running operating system is 64-bit (not this process).
bool isOs64Bit();

}  // namespace platform
