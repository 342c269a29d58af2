/*
 * Builds skin packages from zip bytes or from a map of files and checks which keys their contents
 * end up under. The archive tests zip real files in a temporary folder, read the bytes back and
 * pass them to fromArchive, which gives either a package or null with a reason in error. The
 * remaining tests need no disk and pin down path normalisation, which applies to stored names and
 * looked-up names alike.
 */
#include "skin/data/skin_package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

using skin::SkinPackage;

// A real archive, zipped by CMake the way the build zips the skin.
class ZipFixture : public testing::Test {
  protected:
    // Runs CMake from inside the content folder so that entry names are relative to it, such as
    // "Skin/X.png". The folder is not emptied between calls, so a second call in one test would
    // also pack the first call's files.
    std::vector<std::uint8_t> zip(const std::map<std::string, std::string>& files) {
        const auto content = dir.path() / "content";
        std::filesystem::create_directories(content);
        for (const auto& [path, bytes] : files) dir.write("content/" + path, bytes);
        const auto archive = dir / "skin.zip";
        const std::string command = std::string("\"") + QH_CMAKE_COMMAND + "\" -E chdir \"" +
                                    content.string() + "\" \"" + QH_CMAKE_COMMAND +
                                    "\" -E tar cf \"" + archive.string() + "\" --format=zip .";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = testsupport::fileText(archive);
        return {bytes.begin(), bytes.end()};
    }

    testsupport::TempDir dir;
};

TEST_F(ZipFixture, ArchiveFilesAreReadUnderNormalisedKeysWithoutFolders) {
    // The explicit length keeps the zero byte and the two after it; without it the string would
    // end after "PNG".
    const std::string binary("\x89PNG\0\x01\xff", 7);
    const auto bytes = zip(
        {{"Skin/X.png", binary}, {"Layout.XML", "<Window/>"}, {"language/sub/Deep.xml", "deep"}});
    std::string error;
    const auto package = SkinPackage::fromArchive(bytes, error);
    ASSERT_NE(package, nullptr) << error;

    EXPECT_EQ(package->paths(),
              (std::vector<std::string>{"language/sub/deep.xml", "layout.xml", "skin/x.png"}));
    ASSERT_NE(package->find("skin\\X.png"), nullptr);
    EXPECT_EQ(*package->find("skin\\X.png"), binary);
    EXPECT_EQ(*package->find("./LANGUAGE/sub/deep.xml"), "deep");
    // Folders are no entries of the package, even though files lie below "skin".
    EXPECT_EQ(package->find("skin"), nullptr);
    EXPECT_EQ(package->find("missing.png"), nullptr);
}

TEST_F(ZipFixture, UnreadableBytesGiveNoPackageAndAReason) {
    const auto good = zip({{"a.xml", "<Window/>"}});
    // Both cuts below need this length: headOnly takes 40 bytes from the front, and truncated
    // drops 10 from the end, which breaks the 22-byte closing record of the zip.
    ASSERT_GT(good.size(), 40u);
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);
    const std::vector<std::uint8_t> headOnly(good.begin(), good.begin() + 40);

    const struct {
        const char* what;
        const std::vector<std::uint8_t>& bytes;
    } cases[] = {
        {"plain text", text},
        {"an archive cut short", truncated},
        {"only the first entry's header", headOnly},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SkinPackage::fromArchive(c.bytes, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// An empty embedded archive (a failed packing step) must say so instead of
// passing for a skin without files.
TEST(SkinPackage, NoBytesAtAllAreNotAnArchive) {
    std::string error;
    EXPECT_EQ(SkinPackage::fromArchive({}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(SkinPackage, AnArchiveWithoutFilesIsNoSkin) {
    // The end-of-central-directory record alone.
    std::vector<std::uint8_t> bytes(22, 0);
    // These four bytes are the record's signature; the zeros after them declare no entries, so the
    // archive is well formed but empty.
    bytes[0] = 'P';
    bytes[1] = 'K';
    bytes[2] = 5;
    bytes[3] = 6;
    std::string error;
    EXPECT_EQ(SkinPackage::fromArchive(bytes, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(SkinPackage, PathsCompareAsTheSkinsPlatformComparesFileNames) {
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"skin\\X.png", "skin/x.png"},
        {"./skin/a.png", "skin/a.png"},
        {"././a.xml", "a.xml"},
        {".\\skin\\A.PNG", "skin/a.png"},
        {"/skin/a.png", "skin/a.png"},
        {"language/language_english.xml", "language/language_english.xml"},
        {"", ""},
    };
    // For ".\\skin\\A.PNG" the backslashes become slashes, the leading "./" goes and the letters
    // turn lower case, giving "skin/a.png".
    for (const auto& c : cases) EXPECT_EQ(skin::normalizeSkinPath(c.path), c.key) << c.path;

    const auto package = SkinPackage::fromFiles({{"Skin\\Bg.PNG", "png"}, {"./a.xml", "xml"}});
    EXPECT_EQ(package->paths(), (std::vector<std::string>{"a.xml", "skin/bg.png"}));
    for (const char* path : {"skin/bg.png", "SKIN\\BG.png", "./skin/Bg.png", "/skin/bg.png"}) {
        const std::string* found = package->find(path);
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(*found, "png") << path;
    }
    // A lookup needs the whole path; a bare file name does not match a file in a folder.
    EXPECT_EQ(package->find("bg.png"), nullptr);
}

}  // namespace
