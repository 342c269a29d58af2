// A small tmpfs of the test's own, for a disk that fills up: resized or
// filled on demand, unmounted again whatever the test's outcome. The size
// may be followed by more tmpfs options ("64k,mode=0700"). Only root can
// mount: mounted() tells.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class SmallDisk {
  public:
    // flags: mount flags such as MS_NOEXEC.
    SmallDisk(const std::filesystem::path& where, const std::string& size, unsigned long flags = 0)
        : m_where(where) {
        std::error_code ignored;
        std::filesystem::create_directories(where, ignored);
        m_mounted = mount("tmpfs", where.c_str(), "tmpfs", flags, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::filesystem::path& path() const { return m_where; }

    bool resize(const std::string& size) {
        return mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0;
    }
    std::uint64_t freeBytes() const {
        struct statvfs info {};
        if (statvfs(m_where.c_str(), &info) != 0) return 0;
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }
    // A file "filler" takes all but `left` bytes of the free space (its
    // own earlier bytes counted as free); false when less than that was
    // free, or more stays free. Others writing at the same time may leave
    // the filler short: the disk is full all the same.
    bool leaveFree(std::uint64_t left) {
        const std::filesystem::path filler = m_where / "filler";
        std::error_code ignored;
        std::filesystem::remove(filler, ignored);
        const std::uint64_t available = freeBytes();
        if (available < left) return false;
        std::ofstream out(filler, std::ios::binary);
        const std::string block(65536, 'f');
        for (std::uint64_t remaining = available - left; remaining > 0;) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
            out.write(block.data(), static_cast<std::streamsize>(count));
            remaining -= count;
        }
        out.close();
        return freeBytes() <= left;
    }

  private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

}  // namespace testsupport
