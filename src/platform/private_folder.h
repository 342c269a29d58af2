// Folders that only this user may write, for files written under a shared
// parent such as /tmp.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Why a folder cannot hold this user's files.
enum class FolderRefusal {
    None,
    CannotCreate,  // missing, and it cannot be made
    NotAFolder,    // a file or a link is in its place
    OtherOwner,    // it belongs to another user
    OpenToOthers,  // others may write in it
    NoPrograms,    // its file system does not let programs run
    Denied,        // the user may not make it or write in it
    NameTooLong,   // its name, or one of its parts, is longer than the system allows
    ReadOnly,      // its file system is mounted read-only
};

// The reason an errno of making or writing a folder gives; CannotCreate for
// any without a plainer word.
FolderRefusal refusalOfError(int error);

struct FolderCheck {
    FolderRefusal refusal = FolderRefusal::None;
    unsigned owner = 0;  // the owner's uid, for OtherOwner

    bool usable() const { return refusal == FolderRefusal::None; }
};

// Creates the folder (and missing parents) with mode 0700 when it is
// missing. Usable only when it then is a real folder (not a link) owned by
// the effective user and writable by nobody else; it is never repaired.
FolderCheck makePrivateFolder(const std::filesystem::path& folder);
bool ensurePrivateFolder(const std::filesystem::path& folder);

struct FreshFolder {
    // The folder made; when refused, what was refused (the root, or the
    // folder's name pattern when none could be made).
    std::filesystem::path folder;
    FolderCheck check;
};

// A new folder root/prefix + six random characters (mkdtemp), made only
// under a root nobody else can take it from: a folder of this user or of
// root that others cannot write, or a sticky one such as /tmp. A folder
// that does not come out private (file systems without modes show 0777) is
// removed again.
FreshFolder makeFreshPrivateFolder(const std::filesystem::path& root, const std::string& prefix);

// False when the folder's file system is mounted noexec, or cannot be read.
bool allowsPrograms(const std::filesystem::path& folder);

}  // namespace platform
