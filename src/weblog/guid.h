// Random GUIDs for new users.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace weblog {

using GuidBytes = std::array<std::uint8_t, 16>;

// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X": the first three groups
// read big-endian from bytes 0-3, 4-5 and 6-7, then bytes 8-15 one by one.
std::string formatGuid(const GuidBytes& bytes);

// A random (version 4) GUID.
std::string newGuid();

}  // namespace weblog
