/*
 * Checks how the names and folders of an installation are made from values that come from outside:
 * a product record, a picked folder, the environment. Component cleaning comes first, since the
 * package names follow the same rules: separators and control characters become "_", dots alone
 * become "_", and the length ends at 128 bytes. The package names add the fallbacks for addresses
 * without a usable name, and the path tests cover where the product's folder is appended.
 */
#include "install/path_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "install_test_support.h"

namespace {

namespace fs = std::filesystem;
using installtest::Product;

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(SafePathComponent, MakesOneHarmlessComponent) {
    // The limit counts bytes but cuts between characters. "日" takes three bytes, so 42 of them
    // (126 bytes) fit and a 43rd would make 129; the four-byte character fits 32 times exactly.
    // After 127 letters a two-byte "é" would end at 129, so it is dropped whole.
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"Quornhaven Oskra", "Quornhaven Oskra"},
        {"Grüße 日本語", "Grüße 日本語"},
        {"../x", ".._x"},
        {"../../etc", ".._.._etc"},
        {"a/b", "a_b"},
        {"a/b\\c", "a_b_c"},
        {"/", "_"},
        {"\\..\\", "_.._"},
        {".", "_"},
        {"..", "_"},
        {".....", "_"},
        {".hidden", ".hidden"},
        {"tab\there\x7f\n", "tab_here__"},
        {std::string("nul\0x", 5), "nul_x"},
        {repeat("a", 128), repeat("a", 128)},
        {repeat("a", 129), repeat("a", 128)},
        {repeat("a", 126) + "é", repeat("a", 126) + "é"},
        {repeat("a", 127) + "é", repeat("a", 127)},
        {repeat("日", 100), repeat("日", 42)},                             // 300 bytes
        {repeat("\xF0\x9F\x98\x80", 75), repeat("\xF0\x9F\x98\x80", 32)},  // 300 bytes
        {repeat("a", 125) + "\xF0\x9F\x98\x80", repeat("a", 125)},
        {repeat(".", 300), "_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::safePathComponent(c.name), c.safe) << c.name;
    }
}

TEST(SafePathComponent, AnyBytesGiveAComponentOfAtMost128Bytes) {
    // For broken UTF-8 the test fixes the guarantees a caller relies on, not the exact text.
    const std::string hostile[] = {
        repeat("\x80", 300),  // continuation bytes only
        repeat("../", 100),
        repeat("\xE6\x97", 150),  // cut sequences
        std::string(1, '\xFF') + repeat("/", 200),
    };
    for (const auto& name : hostile) {
        const std::string safe = install::safePathComponent(name);
        EXPECT_FALSE(safe.empty());
        EXPECT_LE(safe.size(), 128u);
        EXPECT_EQ(safe.find('/'), std::string::npos);
        EXPECT_NE(safe, ".");
        EXPECT_NE(safe, "..");
    }
}

TEST(PackageNames, BaseName) {
    // The base is the text between the last "/" and the first "." after it: "name.beta.exe" gives
    // "name", and "a\..\b.exe" gives "a\", cleaned to "a_". Without that dot or slash the
    // product's name is used, and when the result is empty, "Quornhaven".
    const struct {
        std::string url;
        std::string name;
        std::string base;
    } cases[] = {
        {"http://download.quornhaven.com/Brevantio_oskra.exe", "Quornhaven Oskra",
         "Brevantio_oskra"},
        {"http://h/dir/name.beta.exe", "P", "name"},
        {"http://h/dir/noext", "Product", "Product"},   // no "." after the last "/"
        {"Brevantio_oskra.exe", "Product", "Product"},  // no "/"
        {"http://h/.hidden", "Product", "Quornhaven"},  // nothing between them
        {"", "", "Quornhaven"},
        {"", "../../etc", ".._.._etc"},
        {"", "a/b", "a_b"},
        {"", "..", "_"},
        {"http://h/a\\..\\b.exe", "P", "a_"},
        {"http://h/" + repeat("日", 100) + ".exe", "P", repeat("日", 42)},
    };
    for (const auto& c : cases) {
        const auto config = installtest::record({.downloadUrl = c.url, .name = c.name});
        EXPECT_EQ(install::packageBaseName(*config), c.base) << c.url << " / " << c.name;
    }
}

TEST(PackageNames, FileName) {
    // Unlike the base name, the file name is cut at the last dot, so "name.beta" stays whole
    // before the version. The ending follows the extra download address: ".exe" when it ends so in
    // lower case, otherwise ".apk", which is why "SETUP.EXE" gives ".apk". An empty name with
    // version "3" still gives "3.exe"; with no version either, there is no file name.
    const struct {
        Product product;
        std::string file;
    } cases[] = {
        {{}, "Brevantio_oskra1.0.0.0.exe"},
        {{.downloadUrl = "http://h/dir/name.beta.exe"}, "name.beta1.0.0.0.exe"},
        {{.downloadUrl = "http://h/app.apk",
          .extraDownloadUrl = "https://h/app.apk",
          .version = "2.1"},
         "app2.1.apk"},
        {{.downloadUrl = "http://h/dir/file", .extraDownloadUrl = "", .version = "2.0"},
         "file2.0.apk"},
        {{.downloadUrl = "pkg.exe", .version = "1"}, "pkg1.exe"},
        {{.downloadUrl = "http://h/", .version = "3"}, "3.exe"},
        {{.extraDownloadUrl = "https://h/SETUP.EXE"}, "Brevantio_oskra1.0.0.0.apk"},
        {{.version = "/../../x"}, "Brevantio_oskra_.._.._x.exe"},
        {{.state = ConfigState::Empty}, ""},
        // Nothing is named after a record without its product, nor after nothing.
        {{.name = ""}, ""},
        {{.downloadUrl = ""}, ""},
        {{.downloadUrl = " "}, ""},
        {{.downloadUrl = "http://h/.exe", .version = ""}, ""},
        // A long name is cut, never its ending.
        {{.downloadUrl = "http://h/" + repeat("n", 300) + ".exe"}, repeat("n", 128) + ".exe"},
    };
    for (const auto& c : cases) {
        const auto config = installtest::record(c.product);
        EXPECT_EQ(install::packageFileName(*config), c.file) << c.product.downloadUrl;
    }
}

TEST(InstallPaths, PickedFolderGetsTheProductFolder) {
    // Backslashes turn into slashes, and "Quornhaven" is appended unless the path contains that
    // text already. The match respects case and is not tied to a whole folder name, so
    // "QuornhavenOld" counts and "quornhaven" does not.
    const struct {
        const char* picked;
        const char* path;
    } cases[] = {
        {"/", "/Quornhaven"},
        {"/mnt/d/Tools", "/mnt/d/Tools/Quornhaven"},
        {"/mnt/d/Tools/", "/mnt/d/Tools/Quornhaven"},
        {"D:\\Tools", "D:/Tools/Quornhaven"},
        {"D:\\Tools\\", "D:/Tools/Quornhaven"},
        {"C:\\Quornhaven\\", "C:/Quornhaven/"},
        {"/opt/Quornhaven", "/opt/Quornhaven"},
        {"/opt/QuornhavenOld/bin", "/opt/QuornhavenOld/bin"},
        {"/opt/quornhaven", "/opt/quornhaven/Quornhaven"},
        {"", "/Quornhaven"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::pickedInstallPath(c.picked), c.path) << c.picked;
    }
}

platform::EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values) {
    // The lookup owns the map, so it stays valid after the argument is gone.
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(InstallPaths, DefaultRootIsBelowProgramFiles) {
    const platform::UserFolders withHome(fakeEnvironment({{"HOME", "/home/ann"}}));
    const platform::UserFolders homeless(fakeEnvironment({}));
    // Root gets a fixed system folder whatever HOME says; other users need HOME, and without it
    // the result is an empty path.
    if (geteuid() == 0) {
        EXPECT_EQ(install::defaultInstallRoot(withHome), "/opt/Quornhaven");
        EXPECT_EQ(install::defaultInstallRoot(homeless), "/opt/Quornhaven");
    } else {
        EXPECT_EQ(install::defaultInstallRoot(withHome), "/home/ann/.local/share/Quornhaven");
        EXPECT_EQ(install::defaultInstallRoot(homeless), fs::path());
    }
}

}  // namespace
