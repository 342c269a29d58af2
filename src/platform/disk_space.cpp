/*
 * Asks statvfs for a file system's space, by path or by open descriptor, and turns its block
 * counts into bytes.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <system_error>

namespace platform {
namespace {

DiskSpace spaceOf(const struct statvfs& info) {
    // Widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, more than 32
    // bits hold.
    return DiskSpace{static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
                     static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize,
                     static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize};
}

}  // namespace

std::optional<DiskSpace> diskSpace(const std::filesystem::path& folder) {
    std::filesystem::path existing = folder;
    std::error_code error;
    while (!std::filesystem::exists(existing, error)) {
        std::filesystem::path parent = existing.parent_path();
        // The climb ends at the root, which is its own parent, or when a relative path runs out:
        // "a/b" goes to "a", then to an empty path.
        if (parent.empty() || parent == existing) return std::nullopt;
        existing = std::move(parent);
    }
    struct statvfs info {};
    if (statvfs(existing.c_str(), &info) != 0) return std::nullopt;
    return spaceOf(info);
}

std::optional<DiskSpace> diskSpaceOf(int descriptor) {
    struct statvfs info {};
    if (fstatvfs(descriptor, &info) != 0) return std::nullopt;
    return spaceOf(info);
}

}  // namespace platform
