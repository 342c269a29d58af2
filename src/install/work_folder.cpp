/*
 * Finds a folder the run can work in by trying candidates in order and noting why each failed one
 * was refused. Stable folders, whose path is the same in each run, come before freshly named ones.
 * choose walks the candidates through tryStable and tryFresh, which either set the choice's folder
 * or append to its refusals; keep re-checks an earlier choice and falls back on choose. The folder
 * operations come in through FolderChecks, so the order of trial does not depend on the real file
 * system.
 */
#include "install/work_folder.h"

#include <easylogging++.h>

#include <system_error>

namespace install {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFreshPrefix = "quornhaven-";

std::string refusalForLog(const platform::FolderCheck& check) {
    switch (check.refusal) {
        case FolderRefusal::OtherOwner:
            return "owned by uid " + std::to_string(check.owner);
        case FolderRefusal::OpenToOthers:
            return "others can write it";
        case FolderRefusal::NotAFolder:
            return "not a folder";
        case FolderRefusal::NoPrograms:
            return "programs cannot run there";
        case FolderRefusal::Denied:
            return "permission denied";
        case FolderRefusal::NameTooLong:
            return "name too long";
        case FolderRefusal::ReadOnly:
            return "read-only file system";
        case FolderRefusal::CannotCreate:
            return "cannot be created";
        case FolderRefusal::None:
            break;
    }
    return "usable";
}

}  // namespace

FolderChecks realFolderChecks() {
    return {platform::makePrivateFolder, platform::makeFreshPrivateFolder,
            platform::allowsPrograms};
}

WorkFolderRoots workFolderRoots(const platform::UserFolders& folders) {
    WorkFolderRoots roots;
    roots.temp = folders.temp();
    roots.cache = folders.cache();
    if (!roots.cache.empty()) {
        // The same folder temp() falls back to without $TMPDIR: tried once.
        const fs::path cacheTemp = roots.cache / "quornhaven" / "tmp";
        std::error_code ignored;
        // weakly_canonical also resolves a path whose last parts do not exist yet. If it fails it
        // returns an empty path, which differs from a set temp, so the cache folder stays a
        // candidate.
        if (roots.temp.empty() || fs::weakly_canonical(cacheTemp, ignored) != roots.temp)
            roots.cacheTemp = cacheTemp;
    }
    return roots;
}

RefusedFolder WorkFolderChoice::firstRefusal() const {
    // With no candidate tried there is no refusal to show, so a general one with an empty folder
    // stands in.
    if (refused.empty()) return {{}, {FolderRefusal::CannotCreate}};
    return refused.front();
}

WorkFolderChooser::WorkFolderChooser(WorkFolderRoots roots, FolderChecks checks)
    : m_roots(std::move(roots)), m_checks(std::move(checks)) {}

// Makes the folder as well as checking it. The program test runs only on a folder that was made
// usable, so an earlier refusal keeps its own reason.
platform::FolderCheck WorkFolderChooser::check(const fs::path& folder, bool forPrograms) const {
    const platform::FolderCheck made = m_checks.makePrivate(folder);
    if (made.usable() && forPrograms && !m_checks.allowsPrograms(folder))
        return {FolderRefusal::NoPrograms};
    return made;
}

bool WorkFolderChooser::tryStable(const fs::path& folder, bool forPrograms,
                                  WorkFolderChoice& choice) const {
    const platform::FolderCheck result = check(folder, forPrograms);
    if (!result.usable()) {
        choice.refused.push_back({folder, result});
        return false;
    }
    choice.folder = folder;
    return true;
}

// Each call makes a new folder under root, so a later run does not find its resume file there by
// name, unlike with tryStable.
bool WorkFolderChooser::tryFresh(const fs::path& root, bool forPrograms,
                                 WorkFolderChoice& choice) const {
    const platform::FreshFolder fresh = m_checks.makeFresh(root, kFreshPrefix);
    if (!fresh.check.usable()) {
        choice.refused.push_back({fresh.folder, fresh.check});
        return false;
    }
    if (forPrograms && !m_checks.allowsPrograms(fresh.folder)) {
        std::error_code ignored;
        // remove deletes only an empty folder, and a failure here is ignored: the refusal is
        // recorded either way.
        fs::remove(fresh.folder, ignored);  // empty: it was made just now
        choice.refused.push_back({fresh.folder, {FolderRefusal::NoPrograms}});
        return false;
    }
    choice.folder = fresh.folder;
    return true;
}

WorkFolderChoice WorkFolderChooser::choose(const std::string& baseName, bool forPrograms) const {
    WorkFolderChoice choice;
    if (!m_roots.temp.empty() && tryStable(m_roots.temp / baseName, forPrograms, choice))
        return choice;
    if (!m_roots.cacheTemp.empty()) {
        // Its parent must be the user's alone too, or others could move it.
        const platform::FolderCheck parent = check(m_roots.cacheTemp, forPrograms);
        // A refused parent rules out the folder below it, so only the parent is listed and the
        // search goes on with the fresh folders.
        if (!parent.usable()) {
            choice.refused.push_back({m_roots.cacheTemp, parent});
        } else if (tryStable(m_roots.cacheTemp / baseName, forPrograms, choice)) {
            return choice;
        }
    }
    if (!m_roots.cache.empty() && tryFresh(m_roots.cache, forPrograms, choice)) return choice;
    for (const fs::path& root : m_roots.shared) {
        if (tryFresh(root, forPrograms, choice)) return choice;
    }
    // Reached with an empty folder: each candidate tried has its reason in refused.
    return choice;
}

// An earlier choice that is still usable comes back with an empty refusal list, even if others
// were refused when it was first chosen.
WorkFolderChoice WorkFolderChooser::keep(const WorkFolderChoice& chosen,
                                         const std::string& baseName, bool forPrograms) const {
    if (chosen.folder.empty()) return choose(baseName, forPrograms);
    const platform::FolderCheck still = check(chosen.folder, forPrograms);
    if (still.usable()) return {chosen.folder, {}};
    WorkFolderChoice choice = choose(baseName, forPrograms);
    // The old folder must lead the list, since firstRefusal reports the front. If it was temp +
    // base name, choose has usually just refused it first, and adding it again would list it
    // twice; if it was a fresh folder, choose did not try it, so it is inserted here.
    if (choice.refused.empty() || choice.refused.front().folder != chosen.folder)
        choice.refused.insert(choice.refused.begin(), RefusedFolder{chosen.folder, still});
    return choice;
}

void logWorkFolderChoice(const WorkFolderChoice& choice) {
    for (const RefusedFolder& refused : choice.refused) {
        LOG(INFO) << " Work folder refused: " << refused.folder.string() << " ("
                  << refusalForLog(refused.check) << ")";
    }
    if (!choice.folder.empty()) LOG(INFO) << " Work folder: " << choice.folder.string();
}

}  // namespace install
