// The run's work folder, where the package, its resume file and the log go.
// The regular folder (temp + package base name) is refused when it is not
// this user's alone, as after a run with sudo left it to root, or on a file
// system without modes; then a folder the user owns is used instead, so
// that a run never waits on a folder it cannot use.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/private_folder.h"

namespace install {

using platform::FolderRefusal;

// The folder operations a choice uses; tests replace them.
struct FolderChecks {
    std::function<platform::FolderCheck(const std::filesystem::path& folder)> makePrivate;
    std::function<platform::FreshFolder(const std::filesystem::path& root,
                                        const std::string& prefix)>
        makeFresh;
    std::function<bool(const std::filesystem::path& folder)> allowsPrograms;
};
FolderChecks realFolderChecks();

// Where the candidates lie; an empty path is left out.
struct WorkFolderRoots {
    std::filesystem::path temp;       // the user's temp folder
    std::filesystem::path cacheTemp;  // the user's own temp folder in the cache, when not temp
    std::filesystem::path cache;      // the user's cache folder, for fresh folders
    std::vector<std::filesystem::path> shared{"/var/tmp", "/tmp"};
};
WorkFolderRoots workFolderRoots(const platform::UserFolders& folders);

struct RefusedFolder {
    std::filesystem::path folder;
    platform::FolderCheck check;
};

struct WorkFolderChoice {
    std::filesystem::path folder;        // empty when no folder could be made
    std::vector<RefusedFolder> refused;  // in the order tried

    // The folder and the reason a user is told when there is no folder:
    // the first one tried, the one the user would look for.
    RefusedFolder firstRefusal() const;
};

class WorkFolderChooser {
  public:
    explicit WorkFolderChooser(WorkFolderRoots roots, FolderChecks checks = realFolderChecks());

    // The first usable of: temp + base name; the cache's temp folder + base
    // name (stable, so that a later run can resume); a fresh folder under
    // the cache folder, /var/tmp, /tmp. Each is checked after it is made;
    // for an installer (forPrograms) its file system must let programs run.
    WorkFolderChoice choose(const std::string& baseName, bool forPrograms) const;
    // The folder chosen before while it is still usable (made again when it
    // went); otherwise a new choice, after the old folder's refusal.
    WorkFolderChoice keep(const WorkFolderChoice& chosen, const std::string& baseName,
                          bool forPrograms) const;

  private:
    platform::FolderCheck check(const std::filesystem::path& folder, bool forPrograms) const;
    bool tryStable(const std::filesystem::path& folder, bool forPrograms,
                   WorkFolderChoice& choice) const;
    bool tryFresh(const std::filesystem::path& root, bool forPrograms,
                  WorkFolderChoice& choice) const;

    WorkFolderRoots m_roots;
    FolderChecks m_checks;
};

// " Work folder refused: <folder> (<why>)" for each refusal, then
// " Work folder: <folder>" when there is one.
void logWorkFolderChoice(const WorkFolderChoice& choice);

}  // namespace install
