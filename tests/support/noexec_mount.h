// A small tmpfs mounted noexec on a folder of the test's, unmounted again
// whatever the test's outcome. Only root can mount: mounted() tells.
#pragma once

#include <sys/mount.h>

#include "support/small_disk.h"

namespace testsupport {

class NoexecMount : public SmallDisk {
  public:
    explicit NoexecMount(const std::filesystem::path& where)
        : SmallDisk(where, "8m,mode=0700", MS_NOEXEC | MS_NOSUID | MS_NODEV) {}
};

}  // namespace testsupport
