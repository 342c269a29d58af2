// One installer of a product at a time, across Setup restarts and kills: a
// lock file held with flock by the Setup that starts an installer and handed
// to that installer, so the installer (and its children) keep holding it
// after Setup is gone. The file records the installer's pid and its
// installation folder for whoever waits on it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace install {

class InstallerLock {
  public:
    // What the holder wrote before (and after) starting its installer.
    struct Record {
        pid_t pid = 0;  // 0 until the installer has started
        std::string installDir;
    };

    // "<folder>/<name>.installer.lock", the folder the user's lock folder
    // when there is one, else the work folder.
    static std::filesystem::path fileFor(const std::filesystem::path& lockFolder,
                                         const std::filesystem::path& workFolder,
                                         const std::string& name);

    // Opens (creates) the file; nothing when it cannot. Not locked yet.
    static std::optional<InstallerLock> open(const std::filesystem::path& file);
    ~InstallerLock();
    InstallerLock(InstallerLock&& other) noexcept;
    InstallerLock& operator=(InstallerLock&&) = delete;
    InstallerLock(const InstallerLock&) = delete;
    InstallerLock& operator=(const InstallerLock&) = delete;

    // Takes the lock without waiting; false while another holds it.
    bool tryLock();
    // The descriptor an installer is handed to keep the lock.
    int descriptor() const { return m_fd; }

    // Replaces the file's content; only the holder writes.
    bool write(const Record& record);
    // Empties the file. The file itself stays: removing it would let a third
    // process lock a new file while a second one still waits on this one.
    // False when it could not.
    bool clear();
    // What the last holder recorded; nothing for an empty or garbled file.
    std::optional<Record> read() const;

  private:
    explicit InstallerLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

}  // namespace install
