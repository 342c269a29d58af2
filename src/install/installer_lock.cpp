/*
 * Keeps a lock and a two-line record, pid then folder, in one file. open only obtains the
 * descriptor; tryLock must succeed on it before write or clear may be used, and nothing here
 * checks that. flock ties the lock to the open file, so an inherited copy of the descriptor shares
 * it until the last copy closes.
 */
#include "install/installer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <sstream>
#include <utility>

namespace install {
namespace {

constexpr const char* kSuffix = ".installer.lock";
constexpr std::size_t kReadChunk = 4096;

}  // namespace

std::filesystem::path InstallerLock::fileFor(const std::filesystem::path& lockFolder,
                                             const std::filesystem::path& workFolder,
                                             const std::string& name) {
    const std::filesystem::path& folder = lockFolder.empty() ? workFolder : lockFolder;
    return folder / (name + kSuffix);
}

std::optional<InstallerLock> InstallerLock::open(const std::filesystem::path& file) {
    // O_NOFOLLOW: a planted symlink must not redirect the writes; O_CLOEXEC:
    // only the installer, handed it on purpose, keeps it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    return InstallerLock(fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// the new object.
InstallerLock::InstallerLock(InstallerLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

// Closing never unlocks for an installer still holding the same open file.
InstallerLock::~InstallerLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool InstallerLock::tryLock() {
    int rc;
    // A signal may interrupt the call, which is then repeated. Any other error, not just a lock
    // held elsewhere, comes back as false.
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool InstallerLock::write(const Record& record) {
    const std::string text = std::to_string(record.pid) + "\n" + record.installDir + "\n";
    // Emptying first keeps the tail of a longer old record from surviving behind a shorter one. A
    // failure after this point leaves the file empty or cut short.
    if (::ftruncate(m_fd, 0) != 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        // The explicit offset resumes after a partial write and ignores the file position, which
        // copies of the descriptor share.
        const ssize_t n = ::pwrite(m_fd, text.data() + written, text.size() - written,
                                   static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool InstallerLock::clear() {
    return ::ftruncate(m_fd, 0) == 0;
}

std::optional<InstallerLock::Record> InstallerLock::read() const {
    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = ::pread(m_fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the loop just like the end of the file; the checks below judge
        // whatever text arrived.
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    std::istringstream in(text);
    Record record;
    std::string pid;
    if (!std::getline(in, pid) || !std::getline(in, record.installDir) || record.installDir.empty())
        return std::nullopt;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), record.pid);
    // The whole first line must be a number: "120" passes, "120x" and an empty line do not. A pid
    // of 0 is valid.
    if (error != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return record;
}

}  // namespace install
