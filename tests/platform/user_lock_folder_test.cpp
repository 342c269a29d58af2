/*
 * Checks how a user's lock folder is chosen between a root of per-uid runtime folders and a shared
 * root, both played by temporary folders. Each case states what already stands in the two roots;
 * the loop builds that, asks for the folder and compares the path. An empty path means that no
 * folder was acceptable.
 */
#include "platform/user_lock_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

// Uses lstat, so a link would show its own mode and not its target's. A failed call gives 0, which
// cannot pass for 0700.
mode_t modeOf(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 ? info.st_mode : 0;
}

// The same folder whatever the environment says; another user's planted
// name or a runtime folder open to others is never taken.
TEST(UserLockFolder, FoundFromTheUidAlone) {
    const std::string uid = std::to_string(::geteuid());
    const std::string own = "quornhaven-" + uid;
    enum class Runtime { Missing, Private, OpenToOthers };
    enum class Shared { Free, Link, File, OtherUsers };
    const struct {
        const char* name;
        Runtime runtime;
        Shared shared;
        // A word and not a path, because the temporary folders exist only once the case runs.
        const char* expected;  // "runtime", "shared" or "" (none)
    } cases[] = {
        {"the system made the runtime folder", Runtime::Private, Shared::Free, "runtime"},
        {"no runtime folder", Runtime::Missing, Shared::Free, "shared"},
        {"a runtime folder others may write", Runtime::OpenToOthers, Shared::Free, "shared"},
        {"a link planted in the shared folder", Runtime::Missing, Shared::Link, ""},
        {"a file planted in the shared folder", Runtime::Missing, Shared::File, ""},
        {"another user's folder of that name", Runtime::Missing, Shared::OtherUsers, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Handing a folder to another user needs root.
        if (c.shared == Shared::OtherUsers && ::geteuid() != 0) continue;
        testsupport::TempDir runtimes;
        testsupport::TempDir shared;
        if (c.runtime != Runtime::Missing) {
            fs::create_directory(runtimes / uid);
            // Set explicitly because create_directory is subject to the umask; this way the mode
            // is exactly 0700 or 0777.
            fs::permissions(runtimes / uid,
                            c.runtime == Runtime::Private ? fs::perms::owner_all : fs::perms::all);
        }
        if (c.shared == Shared::Link) {
            // The link leads to a real folder of the same user, so being a link is the one reason
            // left to refuse it.
            fs::create_directory(shared / "elsewhere");
            fs::create_directory_symlink(shared / "elsewhere", shared / own);
        } else if (c.shared == Shared::File) {
            shared.write(own, "");
        } else if (c.shared == Shared::OtherUsers) {
            fs::create_directory(shared / own);
            // With the mode at 0700, only the owner is left to tell this folder from an acceptable
            // one.
            fs::permissions(shared / own, fs::perms::owner_all);
            ASSERT_EQ(::chown((shared / own).c_str(), 65534, 65534), 0);
        }
        const fs::path found = platform::userLockFolder(runtimes.path(), shared.path());
        const std::string expected = c.expected;
        if (expected == "runtime") {
            EXPECT_EQ(found, runtimes / uid);
        } else if (expected == "shared") {
            EXPECT_EQ(found, shared / own);
            // Nothing stood under this name before the call, so the mode is the one the call
            // itself gave it.
            EXPECT_EQ(modeOf(found) & 0777, 0700u);
        } else {
            EXPECT_EQ(found, fs::path());
        }
        // The runtime folder is the login manager's: never made here.
        if (c.runtime == Runtime::Missing) {
            EXPECT_FALSE(fs::exists(runtimes / uid));
        }
    }
}

}  // namespace
