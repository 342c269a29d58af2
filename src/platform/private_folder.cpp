#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kRandomTail = "XXXXXX";  // what mkdtemp replaces
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

FolderCheck refused(FolderRefusal refusal, unsigned owner = 0) {
    return FolderCheck{refusal, owner};
}

// Whatever is there must be ours alone: another user could have prepared
// it under a shared parent such as /tmp. Ours, it must take files too.
FolderCheck checkOwnFolder(const std::string& name) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return refused(refusalOfError(errno));
    if (!S_ISDIR(info.st_mode)) return refused(FolderRefusal::NotAFolder);
    if (info.st_uid != geteuid()) return refused(FolderRefusal::OtherOwner, info.st_uid);
    if ((info.st_mode & kOthersWrite) != 0) return refused(FolderRefusal::OpenToOthers);
    if (faccessat(AT_FDCWD, name.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return refused(refusalOfError(errno));
    return {};
}

}  // namespace

FolderRefusal refusalOfError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return FolderRefusal::Denied;
        case ENAMETOOLONG:
            return FolderRefusal::NameTooLong;
        case EROFS:
            return FolderRefusal::ReadOnly;
        // A file, or a link to one, stands where a folder should be.
        case ENOTDIR:
        case EEXIST:
            return FolderRefusal::NotAFolder;
        default:
            return FolderRefusal::CannotCreate;
    }
}

FolderCheck makePrivateFolder(const std::filesystem::path& folder) {
    std::string name = folder.string();
    // A trailing "/" would make lstat follow a link in the last component.
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (name.empty()) return refused(FolderRefusal::CannotCreate);

    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return refused(refusalOfError(error.value()));
    }
    if (mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) return refused(refusalOfError(errno));
    return checkOwnFolder(name);
}

bool ensurePrivateFolder(const std::filesystem::path& folder) {
    return makePrivateFolder(folder).usable();
}

FreshFolder makeFreshPrivateFolder(const std::filesystem::path& root, const std::string& prefix) {
    // The root itself may be a link, as /tmp sometimes is; what counts is
    // who may rename entries in the folder it names.
    struct stat info {};
    if (stat(root.c_str(), &info) != 0) return {root, refused(refusalOfError(errno))};
    if (!S_ISDIR(info.st_mode)) return {root, refused(FolderRefusal::NotAFolder)};
    if (info.st_uid != geteuid() && info.st_uid != 0)
        return {root, refused(FolderRefusal::OtherOwner, info.st_uid)};
    if ((info.st_mode & kOthersWrite) != 0 && (info.st_mode & S_ISVTX) == 0)
        return {root, refused(FolderRefusal::OpenToOthers)};

    const std::string pattern = (root / (prefix + kRandomTail)).string();
    std::string name = pattern;
    if (mkdtemp(name.data()) == nullptr) return {pattern, refused(refusalOfError(errno))};
    const FolderCheck check = checkOwnFolder(name);
    if (!check.usable()) rmdir(name.c_str());
    return {name, check};
}

bool allowsPrograms(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) return false;
    return (info.f_flag & ST_NOEXEC) == 0;
}

}  // namespace platform
