// Single-instance lock: a lock file held with flock for the life of the
// process (or of the object). A second holder of the same name is told that
// the lock already exists.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

class InstanceLock {
  public:
    enum class Result { Acquired, AlreadyExists, Failed };

    // "<directory>/<name>.lock"; name must be a plain file name, any "/" is
    // replaced. Without a directory the lock fails.
    InstanceLock(const std::string& name, const std::filesystem::path& directory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result result() const { return m_result; }
    const std::filesystem::path& file() const { return m_file; }

  private:
    std::filesystem::path m_file;
    int m_fd = -1;
    Result m_result = Result::Failed;
};

}  // namespace platform
