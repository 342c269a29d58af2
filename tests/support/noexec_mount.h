// A small tmpfs mounted noexec on a folder of the test's, unmounted again
// whatever the test's outcome. Only root can mount: mounted() tells.
#pragma once

#include <sys/mount.h>

#include <filesystem>

namespace testsupport {

class NoexecMount {
  public:
    explicit NoexecMount(const std::filesystem::path& where) : m_where(where) {
        std::error_code ignored;
        std::filesystem::create_directories(where, ignored);
        m_mounted = mount("tmpfs", where.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV,
                          "size=8m,mode=0700") == 0;
    }
    ~NoexecMount() {
        if (m_mounted) umount2(m_where.c_str(), MNT_DETACH);
    }
    NoexecMount(const NoexecMount&) = delete;
    NoexecMount& operator=(const NoexecMount&) = delete;

    bool mounted() const { return m_mounted; }

  private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

}  // namespace testsupport
