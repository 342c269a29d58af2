/*
 * Checks how the payload zip is opened and unpacked, on small archives built in memory by
 * zipBytes. An archive goes through asBytes and openPayload to extractTo, which writes below a
 * temporary folder, reports files through a callback and returns a failure or nothing. The tests
 * then compare names, contents and modes on disk, and for bad archives check that nothing was left
 * behind.
 */
#include "demo/product/installer/payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "demo_product/zip_bytes.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using demo::installer::Payload;
using demoproducttest::zipBytes;
using demoproducttest::ZipEntry;
using testsupport::fileText;

// Names are judged part by part between slashes. "..data" passes because only a part that is
// exactly "." or ".." is refused. One slash at the end marks a folder, but an empty part
// elsewhere, as in data//x or a leading slash, is refused.
TEST(Payload, EntryNamesMustStayBelowTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"quornhaven-oskra", true},
        {"data/sample-library.dat", true},
        {"data/", true},
        {"..data/x..", true},
        {"", false},
        {"/", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"data/../../x", false},
        {"data/..", false},
        {"./x", false},
        {"data//x", false},
        {"data//", false},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(demo::installer::isSafeEntryName(name), safe) << '"' << name << '"';
    }
}

std::span<const std::uint8_t> asBytes(const std::string& archive) {
    // The span points into archive and copies nothing, so the string must live as long as the span
    // is used. A temporary passed to openPayload lasts until the end of the whole expression,
    // extractTo included.
    return {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()};
}

Payload openPayload(const std::string& archive) {
    demo::installer::InstallFailure failure;
    auto payload = Payload::open(asBytes(archive), failure);
    // A helper that returns a value cannot use ASSERT, so it throws; GoogleTest reports the
    // exception as a failure of the running test.
    if (!payload) throw std::runtime_error(failure.text());
    return std::move(*payload);
}

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Everything below folder, as paths relative to it.
std::vector<std::string> contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // The folder is walked in no fixed order, so the names are sorted to make them comparable with
    // a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Payload, ExtractsFilesWithTheirModesAndReportsEach) {
    const std::string archive = zipBytes({
        {"bin/tool", "#!/bin/sh\n", 0700},
        {"docs/", "", 0755},
        {"README.txt", "read me", 0600},
        {"empty.dat", "", 0644},
    });
    testsupport::TempDir dir;
    std::vector<fs::path> reported;
    const auto failure = openPayload(archive).extractTo(
        dir.path(), [&reported](const fs::path& file) { reported.push_back(file); });
    ASSERT_FALSE(failure) << failure->text();

    // The archive has no entry for bin, so extractTo must create the parent folder of bin/tool
    // itself.
    EXPECT_EQ(contents(dir.path()),
              (std::vector<std::string>{"README.txt", "bin", "bin/tool", "docs", "empty.dat"}));
    // Reports come in archive order and for files only: docs/ is created but not reported.
    EXPECT_EQ(reported,
              (std::vector<fs::path>{dir / "bin/tool", dir / "README.txt", dir / "empty.dat"}));
    EXPECT_EQ(fileText(dir / "bin/tool"), "#!/bin/sh\n");
    EXPECT_EQ(fileText(dir / "README.txt"), "read me");
    // Any execute bit makes a program for everyone; everything else is data.
    EXPECT_EQ(modeOf(dir / "bin/tool"), 0755u);
    EXPECT_EQ(modeOf(dir / "README.txt"), 0644u);
    EXPECT_EQ(modeOf(dir / "empty.dat"), 0644u);
    EXPECT_TRUE(fs::is_directory(dir / "docs"));
}

TEST(Payload, ReplacesFilesOfAnEarlierInstallation) {
    testsupport::TempDir dir;
    // The old text is longer than the new, so writing over it without cutting it off would leave a
    // tail. The file is also read-only, so an ordinary user could not open it for writing.
    dir.write("tool", "old program, longer than the new one");
    fs::permissions(dir / "tool", fs::perms::owner_read);
    const auto failure =
        openPayload(zipBytes({{"tool", "new", 0755}})).extractTo(dir.path(), [](const fs::path&) {
        });
    ASSERT_FALSE(failure) << failure->text();
    EXPECT_EQ(fileText(dir / "tool"), "new");
    EXPECT_EQ(modeOf(dir / "tool"), 0755u);
    EXPECT_EQ(contents(dir.path()), std::vector<std::string>{"tool"});
}

TEST(Payload, UnsafeNameAnywhereMeansNothingIsWritten) {
    // The good entry comes first, so it would be on disk already if names were checked one at a
    // time during extraction; all must be checked before the first write.
    const std::string archive =
        zipBytes({{"first.txt", "fine"}, {"sub/../../escaped.txt", "outside"}});
    testsupport::TempDir dir;
    // Extraction goes one level down so that an escape can be seen: from folder,
    // sub/../../escaped.txt leads to dir/escaped.txt, which the listing of dir would show.
    fs::create_directory(dir / "folder");
    const auto failure = openPayload(archive).extractTo(dir / "folder", [](const fs::path&) {});
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->what.find("sub/../../escaped.txt"), std::string::npos);
    EXPECT_EQ(contents(dir.path()), std::vector<std::string>{"folder"});
}

TEST(Payload, DamagedEntryLeavesNoFileUnderItsName) {
    const std::string content = "the bytes of the first entry";
    std::string archive = zipBytes({{"a.txt", content}, {"b.txt", "second"}});
    // The text can be found only if the archive stores it uncompressed; the assertion below stops
    // the test otherwise.
    const auto at = archive.find(content);
    ASSERT_NE(at, std::string::npos);
    // Turns the first 't' (0x74) into 'T' (0x54), so the length stays right and the damage shows
    // only in the checksum, once the entry has been read.
    archive[at] ^= 0x20;  // the stored checksum no longer matches

    testsupport::TempDir dir;
    const auto failure = openPayload(archive).extractTo(dir.path(), [](const fs::path&) {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->what, "Cannot read \"a.txt\" from the payload");
    EXPECT_FALSE(failure->reason.empty());
    // Neither the damaged file, a temporary one nor b.txt may exist: extraction stops at the first
    // failure.
    EXPECT_TRUE(contents(dir.path()).empty());
}

TEST(Payload, BytesThatAreNoZipDoNotOpen) {
    const std::string notZip = "MZ this is no archive at all";
    demo::installer::InstallFailure failure;
    // open returns nothing for such bytes and says why through failure, with both the step and the
    // reason filled in.
    EXPECT_FALSE(Payload::open(asBytes(notZip), failure));
    EXPECT_EQ(failure.what, "Cannot open the payload");
    EXPECT_FALSE(failure.reason.empty());
}

}  // namespace
