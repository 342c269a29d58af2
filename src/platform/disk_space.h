// Free space of the file system that holds a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct DiskSpace {
    std::uint64_t availableToUser = 0;  // what this user may still write
    std::uint64_t totalFree = 0;        // including blocks kept for root
    std::uint64_t size = 0;             // none for one that stores no files (/proc, /sys)
};

// For a folder that does not exist yet, its nearest existing ancestor counts.
// Nothing when no ancestor can be examined.
std::optional<DiskSpace> diskSpace(const std::filesystem::path& folder);
// The file system of an open file; nothing when it cannot be examined.
std::optional<DiskSpace> diskSpaceOf(int descriptor);

}  // namespace platform
