/*
 * Checks two small rules applied at program start: which command line counts as the debug one, and
 * how the instance lock is named after the downloader id.
 */
#include "install/entry_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EntryRules, OnlyTheSingleWordDebugIsTheDebugCommandLine) {
    // Exactly two arguments are required, and the second must match byte for byte, without other
    // case, spaces or further words.
    const struct {
        std::vector<const char*> args;
        bool debug;
    } cases[] = {
        {{"Setup", "debug"}, true},           {{"Setup"}, false},
        {{"Setup", "Debug"}, false},          {{"Setup", "DEBUG"}, false},
        {{"Setup", " debug"}, false},         {{"Setup", "debug "}, false},
        {{"Setup", "debugx"}, false},         {{"Setup", ""}, false},
        {{"Setup", "debug", "debug"}, false}, {{"Setup", "/S", "debug"}, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.args;
        // argv ends with a null pointer as in a real main, and the count passed below leaves it
        // out.
        argv.push_back(nullptr);
        EXPECT_EQ(install::isDebugCommandLine(static_cast<int>(c.args.size()), argv.data()),
                  c.debug)
            << (c.args.size() > 1 ? c.args[1] : "(none)") << " of " << c.args.size();
    }
}

TEST(EntryRules, InstanceLockNameCarriesTheDownloaderId) {
    EXPECT_EQ(install::instanceLockName(135), "KLD_Downloader_135");
    EXPECT_EQ(install::instanceLockName(0), "KLD_Downloader_0");
    EXPECT_EQ(install::instanceLockName(-7), "KLD_Downloader_-7");
}

}  // namespace
