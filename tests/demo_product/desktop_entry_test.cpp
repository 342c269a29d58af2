/*
 * Checks the menu entry made at installation: how the program's path is escaped for the Exec line,
 * which folder the entry goes to, and what ends up on disk. The first two are checked by tables of
 * inputs and results. The other tests call writeDesktopEntry on a temporary folder; it returns a
 * failure or nothing and gives the file's path through its last argument. The file is then read
 * back through entryKeys or handed to desktop-file-validate.
 */
#include "demo/product/installer/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "demo_product/entry_keys.h"
#include "support/fake_environment.h"
#include "support/file_text.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using demoproducttest::entryKeys;
using testsupport::fakeEnvironment;
using testsupport::fileText;

// The order of the two steps shows in the results: /a"b first becomes /a\"b, then /a\\"b. A line
// break ends as a single backslash and n, so it belongs to the second step and is not doubled
// again.
TEST(DesktopEntry, ExecArgumentIsQuotedAndEscaped) {
    // Inside the quotes " ` $ \ take a backslash, % doubles; then every
    // backslash doubles once more as the string escapes ask.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Quornhaven/Oskra/quornhaven-oskra", R"("/opt/Quornhaven/Oskra/quornhaven-oskra")"},
        {"/home/ann/My Programs/quornhaven-oskra", R"("/home/ann/My Programs/quornhaven-oskra")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/a\nb", R"("/a\nb")"},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(demo::installer::execArgument(program), exec) << program;
    }
}

// An absolute XDG_DATA_HOME wins even for root, and a relative one counts as unset. Without it
// root gets the system-wide folder and others the one below HOME; with neither variable the result
// is an empty path.
TEST(DesktopEntry, ApplicationsFolderFollowsDataHomeThenRoot) {
    struct Case {
        std::map<std::string, std::string> env;
        bool isRoot;
        fs::path folder;
    };
    const Case cases[] = {
        {{{"HOME", "/root"}}, true, "/usr/local/share/applications"},
        {{{"HOME", "/root"}, {"XDG_DATA_HOME", "relative"}}, true, "/usr/local/share/applications"},
        {{{"HOME", "/root"}, {"XDG_DATA_HOME", "/run/data"}}, true, "/run/data/applications"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}}, false, "/data/applications"},
        {{{"HOME", "/home/ann"}}, false, "/home/ann/.local/share/applications"},
        {{}, false, fs::path()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(demo::installer::applicationsFolder(fakeEnvironment(c.env), c.isRoot), c.folder);
    }
}

// Looks for name in the folders of PATH, in order, and returns the first match this process may
// execute. An unset PATH is read as an empty one and finds nothing.
std::optional<fs::path> programInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        // An empty PATH item would make candidate a bare name, looked up in the current folder, so
        // it is skipped.
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

TEST(DesktopEntry, WrittenEntryStartsTheProgramInItsFolder) {
    testsupport::TempDir dir;
    // Nothing here creates data or applications, so writeDesktopEntry has to make both levels.
    const fs::path applications = dir / "data/applications";
    const fs::path installFolder = "/opt/Quornhaven Oskra";
    fs::path written;
    const auto failure = demo::installer::writeDesktopEntry(applications, installFolder, written);
    ASSERT_FALSE(failure) << failure->text();

    EXPECT_EQ(written, applications / "quornhaven-oskra.desktop");
    const std::string text = fileText(written);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    const auto keys = entryKeys(text);
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Quornhaven Oskra");
    // Exec carries its own quotes because it is a command line; Path is a plain value and keeps
    // the blank unquoted.
    EXPECT_EQ(keys.at("Exec"), "\"/opt/Quornhaven Oskra/quornhaven-oskra\"");
    EXPECT_EQ(keys.at("Path"), "/opt/Quornhaven Oskra");
    EXPECT_EQ(keys.at("Terminal"), "false");
    EXPECT_EQ(keys.at("Categories"), "Utility;");
    struct stat info {};
    ASSERT_EQ(stat(written.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits, which must be exactly 0644.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(DesktopEntry, ReplacesAnOldEntryAndLeavesNoTemporaryFile) {
    testsupport::TempDir dir;
    const fs::path applications = dir / "applications";
    // The old entry has no Path key, so at("Path") below would throw if the old text were still
    // there.
    dir.write("applications/quornhaven-oskra.desktop", "[Desktop Entry]\nName=Old\n");
    fs::path written;
    const auto failure = demo::installer::writeDesktopEntry(applications, "/opt/Oskra", written);
    ASSERT_FALSE(failure) << failure->text();
    EXPECT_EQ(entryKeys(fileText(written)).at("Path"), "/opt/Oskra");
    // Counts what is in the folder: a temporary file left beside the entry would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(applications), fs::directory_iterator()), 1);
}

TEST(DesktopEntry, FileInPlaceOfTheApplicationsFolderFails) {
    testsupport::TempDir dir;
    dir.write("applications", "not a folder");
    fs::path written;
    const auto failure =
        demo::installer::writeDesktopEntry(dir / "applications", "/opt/Oskra", written);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->what.find((dir / "applications").string()), std::string::npos);
    EXPECT_EQ(failure->reason, std::strerror(ENOTDIR));
    // The path is handed out only for a written entry, so after this failure it must still be
    // empty.
    EXPECT_TRUE(written.empty());
}

TEST(DesktopEntry, AwkwardFoldersStillGiveValidEntries) {
    const auto validator = programInPath("desktop-file-validate");
    // The validator is an optional tool of the machine, so the test is skipped rather than failed
    // where it is missing.
    if (!validator) GTEST_SKIP() << "desktop-file-validate is not installed";
    const char* const folders[] = {"/opt/Quornhaven/Oskra", "/home/ann/My \"Programs\"",
                                   "/srv/$HOME/`x`", "/srv/back\\slash", "/srv/100%"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        testsupport::TempDir dir;
        fs::path written;
        const auto failure = demo::installer::writeDesktopEntry(dir.path(), folder, written);
        ASSERT_FALSE(failure) << failure->text();
        const auto result =
            testsupport::runProgram(*validator, {written.string()}, {}, std::chrono::seconds(60));
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

}  // namespace
