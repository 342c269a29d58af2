/*
 * Checks which changes are proposed to a run's own environment, given a fake environment and a
 * flag saying whether it acts as root. A root run gets root's home and loses folder variables that
 * lead to another user's folders. A run with neither a bus address nor a bus socket in its runtime
 * folder gets an address that disables the bus. The edits are compared as returned, in order, and
 * are not applied to the test process.
 */
#include "platform/own_environment.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "support/fake_environment.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using platform::EnvironmentEdit;

// A socket listening where the libraries look for the session bus.
class BusSocket {
  public:
    explicit BusSocket(const fs::path& file) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds, so the zero-initialised address keeps
        // its terminator. The bind then creates the socket file, which stays after the descriptor
        // is closed.
        std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
        m_bound = m_fd >= 0 &&
                  ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BusSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool bound() const { return m_bound; }

  private:
    int m_fd;
    bool m_bound = false;
};

// Asks the user database, because HOME in these tests is another user's.
std::string rootHome() {
    const passwd* root = ::getpwuid(0);
    return root != nullptr ? root->pw_dir : "";
}

// What the edits do, as "NAME=value" or "NAME unset".
std::vector<std::string> described(const std::vector<EnvironmentEdit>& edits) {
    std::vector<std::string> lines;
    for (const auto& edit : edits)
        lines.push_back(edit.value ? edit.name + "=" + *edit.value : edit.name + " unset");
    return lines;
}

TEST(OwnEnvironment, RootTakesItsOwnFoldersAndNoRunNeverAutolaunchesABus) {
    testsupport::TempDir theirs;  // another user's home: not root's when we are root
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
    }
    testsupport::TempDir ours;
    fs::create_directories(ours / "run");
    const BusSocket bus(ours / "run" / "bus");
    ASSERT_TRUE(bus.bound());
    const std::string home = theirs.path().string();
    const std::string theirBus = "unix:path=/run/user/1000/bus";
    // The folders below home do not exist, so whose they are has to be judged from the existing
    // home folder above them.
    const std::map<std::string, std::string> sudoE = {{"HOME", home},
                                                      {"XDG_CONFIG_HOME", home + "/.config"},
                                                      {"XDG_RUNTIME_DIR", home + "/run"},
                                                      {"SUDO_UID", "1000"}};
    const auto with = [](std::map<std::string, std::string> env,
                         const std::map<std::string, std::string>& more) {
        // env is a copy, so sudoE stays as it is for the other rows.
        for (const auto& [name, value] : more) env[name] = value;
        return env;
    };
    // An address that is set suppresses the bus edit, for root as well, while an empty one counts
    // as none. Without an address, a socket named bus in the runtime folder is enough.
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        bool asRoot;
        std::vector<std::string> edits;
    } cases[] = {
        {"sudo -E without a bus",
         sudoE,
         true,
         {"HOME=" + rootHome(), "XDG_CONFIG_HOME unset", "XDG_RUNTIME_DIR unset",
          "DBUS_SESSION_BUS_ADDRESS=disabled:"}},
        {"sudo -E with the user's bus",
         with(sudoE, {{"DBUS_SESSION_BUS_ADDRESS", theirBus}}),
         true,
         {"HOME=" + rootHome(), "XDG_CONFIG_HOME unset", "XDG_RUNTIME_DIR unset"}},
        {"the user, no address, no bus",
         {{"HOME", home}},
         false,
         {"DBUS_SESSION_BUS_ADDRESS=disabled:"}},
        {"the user, an empty address",
         {{"HOME", home}, {"DBUS_SESSION_BUS_ADDRESS", ""}},
         false,
         {"DBUS_SESSION_BUS_ADDRESS=disabled:"}},
        {"the user, the bus in their runtime folder",
         {{"HOME", home}, {"XDG_RUNTIME_DIR", (ours / "run").string()}},
         false,
         {}},
        {"the user, an address",
         {{"HOME", home}, {"DBUS_SESSION_BUS_ADDRESS", theirBus}},
         false,
         {}},
    };
    for (const auto& c : cases) {
        const auto edits =
            platform::ownEnvironmentEdits(testsupport::fakeEnvironment(c.env), c.asRoot);
        EXPECT_EQ(described(edits), c.edits) << c.name;
    }
}

TEST(OwnEnvironment, EditsRecordWhatTheyReplace) {
    testsupport::TempDir theirs;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
    }
    const auto edits = platform::ownEnvironmentEdits(
        testsupport::fakeEnvironment({{"HOME", theirs.path().string()}}), true);
    // Stops before the indexing below if an edit is missing. HOME comes first with the folder it
    // replaces; the bus address was not set, so its earlier value is recorded as empty text.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].before, theirs.path().string());
    EXPECT_EQ(edits[0].reason, EnvironmentEdit::Reason::NotRootsFolder);
    EXPECT_EQ(edits[1].before, "");
    EXPECT_EQ(edits[1].reason, EnvironmentEdit::Reason::NoSessionBus);
}

}  // namespace
