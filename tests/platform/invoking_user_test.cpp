// Who a root run acts for, and the environment made for them: read from a
// fake environment, no root needed. The user known to every system's user
// database here is "nobody".
#include "platform/invoking_user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "support/fake_environment.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fakeEnvironment;

// Keeps copies, because the entry getpwnam returns lives in storage that a later user database
// call may overwrite.
struct Nobody {
    uid_t uid;
    gid_t gid;
    std::string home;
};

// Gives nothing when the entry is missing or has uid 0: root is refused as an invoking user, so
// such an entry could not serve the tests that expect one.
std::optional<Nobody> nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
    return Nobody{entry->pw_uid, entry->pw_gid, entry->pw_dir};
}

class InvokingUserTest : public testing::Test {
  protected:
    // A skip here keeps the test body from running, so the tests may use user and uid without
    // checking them.
    void SetUp() override {
        const auto found = nobody();
        if (!found) GTEST_SKIP() << "the user database has no user \"nobody\"";
        user = *found;
        uid = std::to_string(user.uid);
    }
    // Runs the lookup on a map of variables, with the temp folder as the parent of the runtime
    // folders. A user's runtime folder is then the subfolder named after the uid, and it is
    // missing until a test makes it.
    std::optional<platform::InvokingUser> resolve(std::map<std::string, std::string> values,
                                                  bool isRoot = true) const {
        return platform::invokingUser(fakeEnvironment(std::move(values)), isRoot,
                                      runtimeFolders.path());
    }

    Nobody user{};
    std::string uid;
    testsupport::TempDir runtimeFolders;
};

TEST_F(InvokingUserTest, SudoAndPkexecNameTheUser) {
    constexpr gid_t kSudoGroup = 4321;
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        gid_t gid;
    };
    // A group of 4321 in the first row shows that SUDO_GID wins over the user database. The other
    // two rows name no group and fall back to the user's own gid.
    const Case cases[] = {
        {"sudo", {{"SUDO_UID", uid}, {"SUDO_GID", std::to_string(kSudoGroup)}}, kSudoGroup},
        {"sudo without a group", {{"SUDO_UID", uid}}, user.gid},
        {"pkexec", {{"PKEXEC_UID", uid}}, user.gid},
    };
    for (const Case& c : cases) {
        const auto found = resolve(c.values);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->uid, user.uid) << c.name;
        EXPECT_EQ(found->gid, c.gid) << c.name;
        EXPECT_EQ(found->name, "nobody") << c.name;
        EXPECT_EQ(found->home, user.home) << c.name;
        EXPECT_NE(std::find(found->groups.begin(), found->groups.end(), c.gid), found->groups.end())
            << c.name;
        // Group 0 would leave root's group rights with something meant to act as the user, so it
        // must not be in the list.
        EXPECT_EQ(std::find(found->groups.begin(), found->groups.end(), gid_t{0}),
                  found->groups.end())
            << c.name;
    }
}

TEST_F(InvokingUserTest, NoUserUnlessEverythingIsClear) {
    // Fits in 32 bits, below 4294967295, so it parses as a uid and the refusal has to come from
    // the user database having no such user.
    const std::string unknown = "3999999999";
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        bool isRoot;
    };
    // 4294967295 is -1 as a uid_t, which system calls take as no id, and the twenty nines exceed
    // even 64 bits. A SUDO_GID that cannot be read refuses the whole result, while a missing one
    // falls back to the user's own group.
    const Case cases[] = {
        {"not root", {{"SUDO_UID", uid}, {"SUDO_GID", "0"}}, false},
        {"nothing set", {}, true},
        {"letters", {{"SUDO_UID", "abc"}}, true},
        {"empty", {{"SUDO_UID", ""}}, true},
        {"leading blank", {{"SUDO_UID", " " + uid}}, true},
        {"trailing rest", {{"SUDO_UID", uid + "x"}}, true},
        {"sign", {{"SUDO_UID", "+" + uid}}, true},
        {"negative", {{"SUDO_UID", "-1"}}, true},
        {"no id", {{"SUDO_UID", "4294967295"}}, true},
        {"too big", {{"SUDO_UID", "99999999999999999999"}}, true},
        {"root itself", {{"SUDO_UID", "0"}, {"SUDO_GID", "0"}}, true},
        {"unknown user", {{"SUDO_UID", unknown}}, true},
        {"unknown pkexec user", {{"PKEXEC_UID", unknown}}, true},
        {"bad group", {{"SUDO_UID", uid}, {"SUDO_GID", "staff"}}, true},
        // An unreadable sudo user is not made up for by pkexec's.
        {"bad sudo, good pkexec", {{"SUDO_UID", "x"}, {"PKEXEC_UID", uid}}, true},
    };
    for (const Case& c : cases) EXPECT_FALSE(resolve(c.values, c.isRoot)) << c.name;
}

// Root's environment as `sudo -E` hands it on.
std::map<std::string, std::string> rootEnvironment(const std::string& uid) {
    // Mixes values that must not reach the user, such as root's HOME and LD_PRELOAD, with display
    // and language values that must. SUDO_USER says ann although the uid is nobody's, so a name
    // taken from it would show.
    return {{"SUDO_UID", uid},
            {"SUDO_GID", "100"},
            {"SUDO_USER", "ann"},
            {"SUDO_COMMAND", "/opt/Setup"},
            {"HOME", "/root"},
            {"USER", "root"},
            {"XDG_CONFIG_HOME", "/root/.config"},
            {"XDG_RUNTIME_DIR", "/run/user/0"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus"},
            {"PATH", "/root/bin:/usr/sbin:/usr/bin"},
            {"LD_PRELOAD", "/root/lib.so"},
            {"DISPLAY", ":1"},
            {"XAUTHORITY", "/run/user/1000/gdm/Xauthority"},
            {"WAYLAND_DISPLAY", "wayland-0"},
            {"LANG", "de_DE.UTF-8"},
            {"LANGUAGE", "de:en"},
            {"LC_TIME", "en_GB.UTF-8"}};
}

std::vector<std::string> sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(InvokingUserTest, TheEnvironmentIsTheUsers) {
    const auto found = resolve(rootEnvironment(uid));
    ASSERT_TRUE(found);
    // Compares the whole list, so a variable that leaks through, such as SUDO_COMMAND, fails the
    // test. WAYLAND_DISPLAY is absent because wayland-0 is a bare name that needs the runtime
    // folder, which does not exist here.
    EXPECT_EQ(sorted(found->environment),
              sorted({"HOME=" + user.home, "USER=nobody", "LOGNAME=nobody",
                      "PATH=/usr/local/bin:/usr/bin:/bin", "DISPLAY=:1",
                      "XAUTHORITY=/run/user/1000/gdm/Xauthority", "LANG=de_DE.UTF-8",
                      "LANGUAGE=de:en", "LC_TIME=en_GB.UTF-8"}));
}

// With the user's runtime folder there, its bus and a bare Wayland socket
// name are the user's too.
TEST_F(InvokingUserTest, TheRuntimeFolderBringsTheBusAndWayland) {
    const fs::path runtime = runtimeFolders / uid;
    fs::create_directories(runtime);
    auto withoutBus = resolve(rootEnvironment(uid));
    ASSERT_TRUE(withoutBus);
    std::vector<std::string> expected = {"XDG_RUNTIME_DIR=" + runtime.string(),
                                         "WAYLAND_DISPLAY=wayland-0"};
    for (const auto& entry : expected) {
        EXPECT_NE(std::find(withoutBus->environment.begin(), withoutBus->environment.end(), entry),
                  withoutBus->environment.end())
            << entry;
    }
    // Root's bus address must not be passed on, and none may be made up for the user while the
    // folder holds no bus socket.
    EXPECT_EQ(std::count_if(withoutBus->environment.begin(), withoutBus->environment.end(),
                            [](const std::string& e) { return e.starts_with("DBUS_"); }),
              0);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string bus = (runtime / "bus").string();
    // Leaves room for the terminating zero, which the copy below does not write; it comes from
    // address being zero-initialised.
    ASSERT_LT(bus.size(), sizeof address.sun_path);
    bus.copy(address.sun_path, bus.size());
    // Binding is what creates the socket file; listen is not called, so finding the bus cannot
    // depend on a connection being accepted.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto withBus = resolve(rootEnvironment(uid));
    ::close(listener);
    ASSERT_TRUE(withBus);
    const std::string busEntry = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus;
    EXPECT_NE(std::find(withBus->environment.begin(), withBus->environment.end(), busEntry),
              withBus->environment.end());
}

TEST_F(InvokingUserTest, AnAbsoluteWaylandSocketNeedsNoRuntimeFolder) {
    auto values = rootEnvironment(uid);
    // An absolute path names the socket by itself, so it is passed on although this uid has no
    // runtime folder here.
    values["WAYLAND_DISPLAY"] = "/tmp/wayland-socket";
    const auto found = resolve(values);
    ASSERT_TRUE(found);
    EXPECT_NE(std::find(found->environment.begin(), found->environment.end(),
                        "WAYLAND_DISPLAY=/tmp/wayland-socket"),
              found->environment.end());
}

}  // namespace
