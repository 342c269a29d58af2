/*
 * Checks how a system description is picked from os-release text, written to a temp file for each
 * case, and which machine names count as 64-bit.
 */
#include "platform/os_info.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(OsInfo, DescriptionFromOsRelease) {
    testsupport::TempDir dir;
    // A non-empty PRETTY_NAME wins, then NAME with VERSION, then NAME alone; comments, broken
    // lines and the carriage return of a line end leave nothing in the result.
    struct Case {
        const char* content;
        const char* expected;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION=\"39 (Workstation)\"\n", "Fedora 39 (Workstation)"},
        {"NAME='Alpine Linux'\n", "Alpine Linux"},
        {"# PRETTY_NAME=\"commented\"\nNAME=\"A \\\"quoted\\\" name\"\r\n", "A \"quoted\" name"},
        {"PRETTY_NAME=\"\"\nNAME=Arch\n", "Arch"},
        {"garbage without equals\n\x01\x02\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto file = dir.write("os-release", c.content);
        EXPECT_EQ(platform::osReleaseDescription(file), c.expected) << c.content;
    }
    EXPECT_EQ(platform::osReleaseDescription(dir / "missing"), "");
}

TEST(OsInfo, SixtyFourBitMachines) {
    for (const char* machine : {"x86_64", "aarch64", "ppc64le", "s390x", "riscv64"})
        EXPECT_TRUE(platform::isMachine64Bit(machine)) << machine;
    // s390 against s390x shows that a matching beginning is not enough.
    for (const char* machine : {"i686", "armv7l", "s390", "", "mips"})
        EXPECT_FALSE(platform::isMachine64Bit(machine)) << machine;
}

}  // namespace
