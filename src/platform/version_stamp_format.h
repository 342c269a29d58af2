// The version stamp our ELF executables carry, shared by the code that embeds
// it and the code that reads it back from a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A macro because the section attribute only accepts a string literal.
#define QH_VERSION_STAMP_SECTION ".qh_version"

namespace platform {

inline constexpr std::string_view kVersionStampSection = QH_VERSION_STAMP_SECTION;
inline constexpr std::array<char, 8> kVersionStampMagic = {'Q', 'H', 'V', 'E', 'R', 'S', '0', '1'};

// Stored in the file's own byte order: the build writes it natively.
struct VersionStamp {
    std::array<char, 8> magic;
    std::array<std::uint16_t, 4> parts;  // major, minor, patch, tweak
};

// The reader decodes this layout field by field, so it must not change.
static_assert(sizeof(VersionStamp) == 16);
static_assert(offsetof(VersionStamp, parts) == 8);

}  // namespace platform
