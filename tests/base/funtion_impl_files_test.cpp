#include <gtest/gtest.h>

#include "base/funtion_impl.h"
#include "base/settings.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using platform::RegistryRoot;

TEST(EndsWithExe, IsExactAndCaseSensitive) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"QuornhavenOskra.exe", true},
        {".exe", true},
        {"setup.EXE", false},
        {"exe", false},
        {"", false},
        {"setup.exe ", false},
        {"setup.exe.part", false},
        {"a/b.exe", true},
    };
    for (const auto& c : cases) EXPECT_EQ(FuntionImpl::EndsWithExe(c.text), c.expected) << c.text;
}

class RegistryStrings : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = base::settings();
        auto s = saved;
        s.registryDir = dir.path().string();
        base::overrideSettings(s);
    }
    void TearDown() override { base::overrideSettings(saved); }

    testsupport::TempDir dir;
    base::Settings saved;
};

TEST_F(RegistryStrings, WriteThenReadInEachRoot) {
    const std::string key = "Software\\Quornhaven\\Oskra";
    EXPECT_EQ(FuntionImpl::RegReadString(RegistryRoot::User, key, "GA_PC"), "");
    ASSERT_TRUE(FuntionImpl::RegWriteString(RegistryRoot::User, key, "GA_PC", "1"));
    ASSERT_TRUE(FuntionImpl::RegWriteString(RegistryRoot::Machine, key, "GA_PC", "machine"));
    EXPECT_EQ(
        FuntionImpl::RegReadString(RegistryRoot::User, "SOFTWARE\\quornhaven\\OSKRA", "ga_pc"),
        "1");
    EXPECT_EQ(FuntionImpl::RegReadString(RegistryRoot::Machine, key, "GA_PC"), "machine");
    EXPECT_TRUE(fs::exists(dir / "user.db"));
    EXPECT_TRUE(fs::exists(dir / "machine.db"));
}

TEST_F(RegistryStrings, ValuesBeyondTheReadBufferReadAsEmpty) {
    const std::string key = "Software\\Long";
    ASSERT_TRUE(
        FuntionImpl::RegWriteString(RegistryRoot::User, key, "fits", std::string(259, 'x')));
    ASSERT_TRUE(
        FuntionImpl::RegWriteString(RegistryRoot::User, key, "long", std::string(260, 'x')));
    EXPECT_EQ(FuntionImpl::RegReadString(RegistryRoot::User, key, "fits").size(), 259u);
    EXPECT_EQ(FuntionImpl::RegReadString(RegistryRoot::User, key, "long"), "");
}

TEST_F(RegistryStrings, UnwritableStoreFailsQuietly) {
    dir.write("user.db", std::string(4096, '\x5a'));  // not a database
    EXPECT_FALSE(FuntionImpl::RegWriteString(RegistryRoot::User, "Software\\X", "v", "t"));
    EXPECT_EQ(FuntionImpl::RegReadString(RegistryRoot::User, "Software\\X", "v"), "");
}

TEST(FindFileInTree, DepthFirstInNameOrderSkippingTheTopFolder) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string() + "/";
    dir.write("Oskra.exe", "top level is not searched");
    dir.write("a/deeper/Oskra.exe", "");
    dir.write("b/Oskra.exe", "");
    dir.write("a/c/x.txt", "");
    // a is searched (with its sub-folders) before b's own entry is looked at.
    EXPECT_EQ(FuntionImpl::FindFileInTree(root, "Oskra.exe"), root + "a/deeper/Oskra.exe");
    dir.write("a/Oskra.exe", "");
    EXPECT_EQ(FuntionImpl::FindFileInTree(root, "Oskra.exe"), root + "a/Oskra.exe");
    EXPECT_EQ(FuntionImpl::FindFileInTree(root, "missing.exe"), "");
    EXPECT_EQ(FuntionImpl::FindFileInTree(root + "nowhere/", "Oskra.exe"), "");
}

TEST(FindFileInTree, LinkedFoldersAreNotFollowed) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string() + "/";
    fs::create_directories(dir / "loop");
    fs::create_directory_symlink(dir.path(), dir / "loop" / "up");
    dir.write("z_elsewhere/target/app.exe", "");
    fs::create_directory_symlink(dir / "z_elsewhere/target", dir / "link");
    EXPECT_EQ(FuntionImpl::FindFileInTree(root, "app.exe"), root + "z_elsewhere/target/app.exe");
}

TEST(GetFileVersionText, FilesWithoutVersionGiveEmptyText) {
    testsupport::TempDir dir;
    EXPECT_EQ(FuntionImpl::GetFileVersionText(dir.write("plain.txt", "hello").string()), "");
    EXPECT_EQ(FuntionImpl::GetFileVersionText((dir / "missing.exe").string()), "");
}

}  // namespace
