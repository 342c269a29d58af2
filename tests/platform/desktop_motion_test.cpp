// The desktop's wish for less motion, from KDE's settings file and from
// GNOME's settings through gsettings; and the output of such a program.
#include "platform/desktop_motion.h"

#include <gtest/gtest.h>

#include "platform/program_output.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs small shell scripts in place of real programs to test two things: the capture of a
// program's output, and the wish for less motion that is read partly through such a program. This
// helper writes a script and makes it executable; the next one builds on it for a fixed answer and
// exit status. For the motion tests a temporary configuration folder holds KDE's file, and the
// path of a scripted gsettings is passed in, so the settings of the desktop running the tests
// don't matter.
fs::path program(const testsupport::TempDir& dir, const std::string& name,
                 const std::string& body) {
    const fs::path file = dir.write(name, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// A program that prints `output` and ends with `status`.
fs::path script(const testsupport::TempDir& dir, const std::string& name, const std::string& output,
                int status = 0) {
    // The output stands in single quotes and goes through %s, so it is printed as given with no
    // newline added; it must not contain a single quote itself.
    return program(dir, name,
                   "printf '%s' '" + output + "'\nexit " + std::to_string(status) + "\n");
}

// Success gives the text unchanged, final newline included; a failing exit status, a missing
// program or a timeout gives nullopt. The slow script uses exec so that sleep takes the shell's
// place and is itself the process to be ended.
TEST(ProgramOutput, WhatAProgramPrintsWhenItSucceedsInTime) {
    testsupport::TempDir dir;
    EXPECT_EQ(platform::programOutput(script(dir, "ok", "false\n"), {}, 5s), "false\n");
    EXPECT_EQ(platform::programOutput(script(dir, "fails", "false", 1), {}, 5s), std::nullopt);
    EXPECT_EQ(platform::programOutput(dir / "missing", {}, 5s), std::nullopt);
    // One that takes too long is ended: the call comes back, with nothing.
    EXPECT_EQ(platform::programOutput(program(dir, "slow", "exec sleep 30\n"), {}, 200ms),
              std::nullopt);
    // Arguments reach it one by one.
    EXPECT_EQ(
        platform::programOutput(program(dir, "args", "printf '%s|' \"$@\"\n"), {"get", "a b"}, 5s),
        "get|a b|");
}

// Only the configuration folder is set; other variables read as unset.
platform::UserFolders foldersWithConfig(const fs::path& config) {
    return platform::UserFolders([config](const std::string& name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") return config.string();
        return std::nullopt;
    });
}

// Reduced motion needs the exact key, in the [KDE] section, with a number equal to zero. "0.0"
// with spaces around the equals sign counts; "zero" is no number and doesn't.
TEST(DesktopMotion, KdeAnimationSpeedSetToInstant) {
    const struct {
        const char* kdeglobals;
        bool reduced;
    } cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nx=1\n[KDE]\nAnimationDurationFactor = 0.0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[Other]\nAnimationDurationFactor=0\n", false},
        {"[KDE]\nAnimationDurationFactorX=0\n", false},
        {"[KDE]\nAnimationDurationFactor=zero\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kdeglobals);
        testsupport::TempDir config;
        config.write("kdeglobals", c.kdeglobals);
        // The gsettings path names nothing, so KDE's file alone decides.
        EXPECT_EQ(platform::prefersReducedMotion(foldersWithConfig(config.path()),
                                                 config / "no-gsettings"),
                  c.reduced);
    }
}

// "false" from gsettings means animations are off, so motion is reduced, but only if the program
// also succeeds: the same text with status 1 is ignored. An empty answer leaves motion on.
TEST(DesktopMotion, GnomeAnimationsSwitchedOff) {
    const struct {
        const char* answer;
        int status;
        bool reduced;
    } cases[] = {
        {"false\n", 0, true},
        {"true\n", 0, false},
        {"false\n", 1, false},  // no such schema: gsettings fails
        {"", 0, false},
    };
    testsupport::TempDir config;  // no kdeglobals
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        testsupport::TempDir bin;
        const fs::path gsettings = script(bin, "gsettings", c.answer, c.status);
        EXPECT_EQ(platform::prefersReducedMotion(foldersWithConfig(config.path()), gsettings),
                  c.reduced);
    }
    // A desktop with neither KDE's file nor gsettings expresses no wish, and that counts as no
    // reduction.
    EXPECT_FALSE(platform::prefersReducedMotion(foldersWithConfig(config.path()),
                                                config / "missing-gsettings"));
}

}  // namespace
