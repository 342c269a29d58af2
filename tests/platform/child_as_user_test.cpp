// Programs started for the user a root run acts for: a stand-in records
// the ids, groups, home and folder it ran with. Root only: the second user
// is made for the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/child_process.h"
#include "platform/desktop_shell.h"
#include "platform/invoking_user.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/local_user.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fakeEnvironment;

constexpr auto kChildWait = std::chrono::seconds(10);

// Groups are compared as sets, because neither their order nor a repeated entry matters: "100 1000
// 100" equals "1000 100".
std::set<std::string> groupSet(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> groups;
    for (std::string group; in >> group;) groups.insert(group);
    return groups;
}

// The ids in the same text form as the record, so that both overloads give comparable sets.
std::set<std::string> groupSet(const std::vector<gid_t>& ids) {
    std::set<std::string> groups;
    for (const gid_t id : ids) groups.insert(std::to_string(id));
    return groups;
}

// A sudo-style run for the test user: a stand-in program in a folder the
// user may enter, and a folder of the user's for what it records.
class ChildAsUser : public testing::Test {
  protected:
    // A skip here also skips the test body, so the tests can use user and identity without
    // checking them. HOME is given as root's, which lets a test tell the user's home from one
    // merely passed on.
    void SetUp() override {
        std::string whyNot;
        user = testsupport::localUser(whyNot);
        if (!user) GTEST_SKIP() << whyNot;
        identity = platform::invokingUser(fakeEnvironment({{"SUDO_UID", std::to_string(user->uid)},
                                                           {"SUDO_GID", std::to_string(user->gid)},
                                                           {"HOME", "/root"}}),
                                          true, dir / "run");
        ASSERT_TRUE(identity);
        // Mode 0701: the other user can pass through to a known path but can't list the folder.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
        fs::create_directories(records);
        // The child writes its record with the user's rights, so the folder has to be the user's.
        ASSERT_EQ(::chown(records.c_str(), user->uid, user->gid), 0);
        testsupport::writeIdRecorder(program, record);
    }

    // Returns an empty map when the child doesn't start. Callers assert that the map isn't empty
    // before reading it, since at() throws for a missing field.
    std::map<std::string, std::string> runAndRecord(const platform::SpawnOptions& options) {
        int error = 0;
        auto child = platform::ChildProcess::start(program, {"one", "two"}, options, error);
        // EXPECT and a plain return, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(child) << error;
        if (!child) return {};
        const auto status = child->waitFor(kChildWait);
        EXPECT_TRUE(status && status->success());
        return testsupport::readIdRecord(record);
    }

    platform::SpawnOptions asUser(const fs::path& workFolder = {}) const {
        platform::SpawnOptions options;
        options.workFolder = workFolder;
        // Points at the fixture's identity, so the options are good only as long as the fixture
        // lives.
        options.runAs = &*identity;
        return options;
    }

    void expectTheUser(const std::map<std::string, std::string>& fields) {
        EXPECT_EQ(fields.at("uid"), std::to_string(user->uid));
        EXPECT_EQ(fields.at("gid"), std::to_string(user->gid));
        EXPECT_EQ(groupSet(fields.at("groups")), groupSet(identity->groups));
        EXPECT_EQ(fields.at("home"), user->home.string());
    }

    // Has to stay ahead of the paths below: members are initialised in the order of declaration,
    // and these are built from dir, the last one from records.
    testsupport::TempDir dir;
    std::optional<testsupport::LocalUser> user;
    std::optional<platform::InvokingUser> identity;
    fs::path records = dir / "records";
    fs::path program = dir / "recorder";
    fs::path record = records / "record";
};

TEST_F(ChildAsUser, RunsWithTheUsersIdsGroupsAndHome) {
    const auto fields = runAndRecord(asUser());
    ASSERT_FALSE(fields.empty());
    expectTheUser(fields);
    // A fixed search path, not the one the test process has.
    EXPECT_EQ(fields.at("path"), "/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(fields.at("args"), "one two");
    // The test user is in "users" besides its own group; root's group is gone.
    EXPECT_EQ(groupSet(fields.at("groups")).count("0"), 0u);
    // Makes sure that the groups compared above include more than the user's own.
    EXPECT_GE(identity->groups.size(), 2u);
}

TEST_F(ChildAsUser, TheWorkFolderOutputAndKeptDescriptorStillApply) {
    // Close-on-exec, as is the pipe, so the child gets these descriptors only by way of the
    // options.
    const int output = ::open((records / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    int kept[2];
    ASSERT_EQ(::pipe2(kept, O_CLOEXEC), 0);
    // Adds two lines to the recorder, one for standard output and one for the kept descriptor. The
    // stream is a temporary, closed at the end of the statement, so the script is complete before
    // it is started.
    std::ofstream(program, std::ios::app)
        << "echo printed\necho kept >&" << platform::kKeptDescriptor << "\n";
    const auto fields = runAndRecord({.workFolder = records,
                                      .standardOutput = output,
                                      .keptDescriptor = kept[1],
                                      .runAs = &*identity});
    ::close(output);
    ::close(kept[1]);
    char received[16] = {};
    // The child has ended and our copy of the write end is closed, so a child that wrote nothing
    // gives 0 here instead of blocking the read.
    const ssize_t got = ::read(kept[0], received, sizeof received - 1);
    ::close(kept[0]);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.at("cwd"), records.string());
    EXPECT_EQ(testsupport::fileText(records / "out"), "printed\n");
    // A failed read gives -1, which must not become a length.
    EXPECT_EQ(std::string(received, got > 0 ? got : 0), "kept\n");
}

// The failure has to come back from start() with the errno of the step that failed, though that
// step is taken with the user's rights. Root could run the second program and enter the third
// case's folder; EACCES shows that the user's ids were already in force.
TEST_F(ChildAsUser, AProgramTheUserCannotRunGivesTheErrno) {
    const fs::path rootsOnly = dir / "roots";
    fs::create_directories(rootsOnly);
    fs::permissions(rootsOnly, fs::perms::owner_all);
    testsupport::writeIdRecorder(rootsOnly / "recorder", record);
    struct Case {
        fs::path program;
        fs::path workFolder;
        int error;
    };
    const Case cases[] = {
        {dir / "missing", {}, ENOENT},
        {rootsOnly / "recorder", {}, EACCES},
        {program, rootsOnly, EACCES},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(platform::ChildProcess::start(c.program, {}, asUser(c.workFolder), error))
            << c.program;
        EXPECT_EQ(error, c.error) << c.program;
    }
    // No record at all: none of the three attempts got as far as running the recorder.
    EXPECT_FALSE(fs::exists(record));
}

// No user named: the child runs as we do, with our environment.
TEST_F(ChildAsUser, WithoutAUserTheChildRunsAsWeDo) {
    // Without sudo's variables there is no user to act for.
    EXPECT_FALSE(platform::invokingUser(fakeEnvironment({{"HOME", "/root"}}), true));
    const auto fields = runAndRecord({});
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.at("uid"), std::to_string(::geteuid()));
    EXPECT_EQ(fields.at("gid"), std::to_string(::getegid()));
    const char* home = std::getenv("HOME");
    // An unset HOME is expected as an empty field.
    EXPECT_EQ(fields.at("home"), home != nullptr ? home : "");
}

// PATH changed for one test, restored afterwards.
class PathFor {
  public:
    explicit PathFor(const fs::path& folder) {
        // Copied at once, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("PATH")) m_old = old;
        setenv("PATH", folder.c_str(), 1);
    }
    ~PathFor() { setenv("PATH", m_old.c_str(), 1); }
    // A copy would put PATH back a second time, at its own end of life.
    PathFor(const PathFor&) = delete;
    PathFor& operator=(const PathFor&) = delete;

  private:
    std::string m_old;
};

// The browser and the file manager open as the user; the file manager is
// not asked over the session bus, which would be root's talking to theirs.
TEST_F(ChildAsUser, TheDesktopOpensAsTheUser) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // The recorder now answers to the name xdg-open, in the one folder that PATH names below.
    fs::rename(program, bin / "xdg-open");
    const PathFor path(bin);
    struct Case {
        const char* name;
        std::function<bool()> open;
        // For the file manager this is the folder that holds the file, not the file: Desktop/a.apk
        // opens Desktop.
        std::string target;
    };
    const Case cases[] = {
        {"web address",
         [this] { return platform::openWebAddress("https://example.com/a", &*identity); },
         "https://example.com/a"},
        {"file manager",
         [this] { return platform::showInFileManager(dir / "Desktop" / "a.apk", &*identity); },
         (dir / "Desktop").string()},
    };
    for (const Case& c : cases) {
        // Otherwise a second call that starts nothing would pass on the record of the first.
        fs::remove(record);
        EXPECT_TRUE(c.open()) << c.name;
        const auto fields = testsupport::readIdRecord(record);
        ASSERT_FALSE(fields.empty()) << c.name;
        expectTheUser(fields);
        EXPECT_EQ(fields.at("args"), c.target) << c.name;
    }
}

}  // namespace
