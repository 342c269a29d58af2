// A second local user for tests of programs run as another user, and a
// stand-in program that records who it ran as.
//
// The user has a fixed name and is made once with useradd (a system user
// without a home of useradd's making, in the group "users" besides its own);
// later runs and other test programs find it there. Its home is a folder
// this fixture makes and hands to it. Root only.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

struct LocalUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::filesystem::path home;
};

inline constexpr const char* kLocalUserName = "qhtestuser";
inline constexpr const char* kLocalUserHome = "/tmp/qhtestuser.home";

namespace detail {

inline std::optional<LocalUser> findLocalUser() {
    const passwd* entry = ::getpwnam(kLocalUserName);
    if (entry == nullptr) return std::nullopt;
    return LocalUser{entry->pw_uid, entry->pw_gid, entry->pw_name, entry->pw_dir};
}

// Two test programs may make the user at once; the loser of the passwd
// lock tries again.
constexpr int kUseraddTries = 3;
constexpr auto kUseraddPause = std::chrono::milliseconds(200);

inline std::optional<LocalUser> makeLocalUser(std::string& whyNot) {
    const std::string command = std::string("useradd --system --no-create-home --home-dir ") +
                                kLocalUserHome + " --shell /usr/sbin/nologin --groups users " +
                                kLocalUserName + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < kUseraddTries; ++attempt) {
        if (auto user = findLocalUser()) return user;
        if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(kUseraddPause);
    }
    if (auto user = findLocalUser()) return user;
    whyNot = std::string("useradd could not make the test user ") + kLocalUserName;
    return std::nullopt;
}

inline bool prepareHome(const LocalUser& user, std::string& whyNot) {
    std::error_code error;
    std::filesystem::create_directory(user.home, error);
    struct stat info {};
    if (::lstat(user.home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::chown(user.home.c_str(), user.uid, user.gid) != 0 ||
        ::chmod(user.home.c_str(), S_IRWXU) != 0) {
        whyNot = "the test user's home " + user.home.string() + " is not a folder of its own";
        return false;
    }
    return true;
}

}  // namespace detail

// The second user; nothing, with the reason, when not root or when it
// cannot be made.
inline std::optional<LocalUser> localUser(std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "making a second local user needs root";
        return std::nullopt;
    }
    auto user = detail::makeLocalUser(whyNot);
    if (!user || !detail::prepareHome(*user, whyNot)) return std::nullopt;
    return user;
}

// A shell script that writes who runs it ("uid", "gid", "groups", "home",
// "path", "cwd", "args" lines) to record, whole or not at all.
inline void writeIdRecorder(const std::filesystem::path& script,
                            const std::filesystem::path& record) {
    std::ofstream out(script, std::ios::trunc);
    out << "#!/bin/sh\n"
        << "recorded=\"$PATH\"\nPATH=/usr/bin:/bin\n"
        << "{ echo \"uid $(id -u)\"; echo \"gid $(id -g)\"; echo \"groups $(id -G)\";"
        << " echo \"home $HOME\"; echo \"path $recorded\"; echo \"cwd $(pwd)\";"
        << " echo \"args $*\"; } > '" << record.string() << ".part' && mv '" << record.string()
        << ".part' '" << record.string() << "'\n";
    out.close();
    std::filesystem::permissions(
        script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
}

// The record's lines by their first word, once it is there (bounded wait);
// empty when it never came.
inline std::map<std::string, std::string> readIdRecord(const std::filesystem::path& record) {
    constexpr int kChecks = 500;
    constexpr auto kPause = std::chrono::milliseconds(10);
    std::map<std::string, std::string> fields;
    for (int check = 0; check < kChecks && !std::filesystem::exists(record); ++check) {
        std::this_thread::sleep_for(kPause);
    }
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) {
            fields[line] = "";
        } else {
            fields[line.substr(0, blank)] = line.substr(blank + 1);
        }
    }
    return fields;
}

}  // namespace testsupport
