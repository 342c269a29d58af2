#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

InstanceLock::InstanceLock(const std::string& name, const std::filesystem::path& directory) {
    if (directory.empty()) return;
    std::string fileName = name;
    std::replace(fileName.begin(), fileName.end(), '/', '_');
    m_file = directory / (fileName + ".lock");

    // O_NOFOLLOW: a planted symlink must not redirect us.
    const int flags = O_CLOEXEC | O_NOFOLLOW;
    m_fd = ::open(m_file.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (m_fd < 0 && errno == EACCES) m_fd = ::open(m_file.c_str(), O_RDONLY | flags);
    if (m_fd < 0) return;

    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_result = Result::Acquired;
    } else {
        m_result = errno == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
        ::close(m_fd);
        m_fd = -1;
    }
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third process lock a new inode
    // while a second one still waits on the old.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace platform
