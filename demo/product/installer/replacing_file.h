// A file written under a temporary name beside its final one and renamed
// over it only once complete and on disk, so that a failure never leaves a
// partial file under the final name.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "demo/product/installer/install_failure.h"

namespace demo::installer {

class ReplacingFile {
  public:
    explicit ReplacingFile(std::filesystem::path target);
    // Removes the temporary file unless commit() succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file with mode (umask does not apply).
    StepResult open(mode_t mode);
    StepResult write(std::string_view bytes);
    // Syncs the file, renames it to the target and syncs the folder.
    StepResult commit();

  private:
    InstallFailure writeFailure(int error) const;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_descriptor = -1;
};

}  // namespace demo::installer
