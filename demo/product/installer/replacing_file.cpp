/*
 * Replaces a file in one step: open() creates a hidden temporary beside the target, write() fills
 * it, and commit() flushes, closes and renames it. The calls must come in that order, since
 * write() and commit() use the descriptor that open() left. m_descriptor and m_temporary record
 * what the object still has to clean up, and the destructor closes or deletes just that.
 */
#include "demo/product/installer/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace demo::installer {
namespace {

// Hidden, and unique per attempt: mkostemp fills in the X's.
std::string temporaryPattern(const std::filesystem::path& target) {
    // For /opt/a/tool this gives /opt/a/.tool.XXXXXX. Staying in the target's folder keeps the
    // rename within one file system.
    return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// A rename is durable only once the folder holding it is synced.
int syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int error = fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
}

StepResult ReplacingFile::open(mode_t mode) {
    std::string pattern = temporaryPattern(m_target);
    m_descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_descriptor < 0) return writeFailure(errno);
    // Set only once the file exists, so the destructor never unlinks a name that was not created
    // here.
    m_temporary = pattern;
    if (fchmod(m_descriptor, mode) != 0) return writeFailure(errno);
    return std::nullopt;
}

StepResult ReplacingFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return writeFailure(errno);
        }
        // write may take fewer bytes than asked; the next round sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

StepResult ReplacingFile::commit() {
    if (fsync(m_descriptor) != 0) return writeFailure(errno);
    const int descriptor = m_descriptor;
    // Cleared before close, so that the destructor cannot close the same number again after a
    // failed close.
    m_descriptor = -1;
    // A delayed write error can surface only here.
    if (::close(descriptor) != 0) return writeFailure(errno);
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        return systemFailure("Cannot put \"" + m_target.string() + "\" in place", errno);
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // delete, even when the folder sync fails.
    m_temporary.clear();
    if (const int error = syncFolder(m_target.parent_path())) {
        return systemFailure("Cannot sync the folder of \"" + m_target.string() + "\"", error);
    }
    return std::nullopt;
}

InstallFailure ReplacingFile::writeFailure(int error) const {
    return systemFailure("Cannot write \"" + m_target.string() + "\"", error);
}

}  // namespace demo::installer
