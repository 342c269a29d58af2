// The version of an executable file: the version resource of a Windows PE file,
// or the version stamp our own ELF executables carry.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Major, minor, patch (build), tweak (revision).
using FileVersion = std::array<std::uint16_t, 4>;

// Nothing when the file is missing, unreadable, of another kind, carries no
// version or is malformed in any way.
std::optional<FileVersion> readFileVersion(const std::filesystem::path& file);

}  // namespace platform
