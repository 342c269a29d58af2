/*
 * Checks how the installer reads its command line, how it writes that line back as text for the
 * log, and which folder it takes by default. Each function is given plain values and its result
 * compared with a table, so no installer is started and the real environment is not read.
 */
#include "demo/product/installer/installer_options.h"

#include <gtest/gtest.h>

#include <map>

namespace {
namespace fs = std::filesystem;
using demo::installer::InstallerOptions;

// One command line and the options it must give. An absent folder or log file is an empty
// optional, while language always has a value, "en" when none is given.
struct ParseCase {
    const char* title;
    std::vector<std::string> arguments;
    std::optional<fs::path> folder;
    std::string language;
    std::optional<fs::path> logFile;
    std::vector<std::string> unknown;
};

// Names match in any case, but values are kept as written. A value starts after the first '=', so
// /DIR=/Opt/A=B//C/// gives a folder with '=' in it, and slashes at the end are dropped unless the
// folder is the root.
const ParseCase kParseCases[] = {
    {"Setup's command line",
     {"/VERYSILENT", "/SP-", "/NORESTART", "/DIR=/opt/Quornhaven Oskra/", "/LANG=zhcn",
      "/LOG=/tmp/Oskra_Setup_20240101.log"},
     "/opt/Quornhaven Oskra",
     "zhcn",
     "/tmp/Oskra_Setup_20240101.log",
     {}},
    {"names in any case",
     {"/verysilent", "/Silent", "/sp-", "/NoRestart", "/dir=/a/b", "/Lang=ja", "/log=/l.txt"},
     "/a/b",
     "ja",
     "/l.txt",
     {}},
    {"nothing given", {}, std::nullopt, "en", std::nullopt, {}},
    {"empty values count as absent",
     {"/DIR=", "/LANG=", "/LOG="},
     std::nullopt,
     "en",
     std::nullopt,
     {}},
    {"values keep their case, '=' and inner slashes",
     {"/DIR=/Opt/A=B//C///"},
     "/Opt/A=B//C",
     "en",
     std::nullopt,
     {}},
    {"the root folder stays itself", {"/DIR=/"}, "/", "en", std::nullopt, {}},
    {"a later switch wins",
     {"/LANG=de", "/DIR=/a", "/LANG=fr", "/DIR=/b"},
     "/b",
     "fr",
     std::nullopt,
     {}},
    {"unknown switches are kept as given",
     {"/SUPPRESSMSGBOXES", "/TYPE=full", "setup.exe", "/SP", "-VERYSILENT"},
     std::nullopt,
     "en",
     std::nullopt,
     {"/SUPPRESSMSGBOXES", "/TYPE=full", "setup.exe", "/SP", "-VERYSILENT"}},
    {"switches need their own form: value or none",
     {"/DIR", "/LOG", "/SILENT=1"},
     std::nullopt,
     "en",
     std::nullopt,
     {"/DIR", "/LOG", "/SILENT=1"}},
};

TEST(InstallerOptions, ParsesSwitchesLikeInnoSetup) {
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.title);
        const InstallerOptions options = demo::installer::parseInstallerOptions(c.arguments);
        // Path comparison counts a slash at the end as one more, empty element, so /a/b/ would not
        // pass for /a/b.
        EXPECT_EQ(options.folder, c.folder);
        EXPECT_EQ(options.language, c.language);
        EXPECT_EQ(options.logFile, c.logFile);
        EXPECT_EQ(options.unknownSwitches, c.unknown);
    }
}

// An argument is quoted when it holds a blank or a tab, or when it is empty, since an empty one
// would otherwise vanish from the text. No arguments give an empty text.
TEST(InstallerOptions, CommandLineTextQuotesArgumentsWithBlanks) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"/VERYSILENT", "/SP-"}, "/VERYSILENT /SP-"},
        {{"/DIR=/opt/Quornhaven Oskra/", "/LANG=en"}, "\"/DIR=/opt/Quornhaven Oskra/\" /LANG=en"},
        {{"/LOG=/tmp/a\tb", ""}, "\"/LOG=/tmp/a\tb\" \"\""},
    };
    for (const auto& [arguments, text] : cases) {
        EXPECT_EQ(demo::installer::commandLineText(arguments), text);
    }
}

platform::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    // The lookup owns its copy of the map, so it stays valid after environment() has returned.
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// For root the folder is fixed and XDG_DATA_HOME has no say. Other users get a folder below their
// data folder, and an empty path when neither variable is set.
TEST(InstallerOptions, DefaultFolderDependsOnRootAndDataFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        bool isRoot;
        fs::path folder;
    };
    const Case cases[] = {
        {{{"HOME", "/root"}, {"XDG_DATA_HOME", "/data"}}, true, "/opt/Quornhaven/Oskra"},
        {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}}, false, "/data/Quornhaven/Oskra"},
        {{{"HOME", "/home/ann"}}, false, "/home/ann/.local/share/Quornhaven/Oskra"},
        {{}, false, fs::path()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(demo::installer::defaultInstallFolder(platform::UserFolders(environment(c.env)),
                                                        c.isRoot),
                  c.folder);
    }
}

}  // namespace
