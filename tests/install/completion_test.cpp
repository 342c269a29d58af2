/*
 * Checks the steps that follow a product's installation: recording its language, finding its
 * executable, deciding whether a newer .NET is asked for, and starting the product. The fixture
 * gives each test a fresh folder with two registries kept in database files there, one for the
 * machine and one for the user, so no test touches real settings. The start tests launch real
 * child processes and judge them by the records these leave on disk, while failed starts are
 * judged by the log and the usage events.
 */
#include "install/completion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/invoking_user.h"
#include "support/event_recorder.h"
#include "support/fake_environment.h"
#include "support/local_user.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using install::InstallerKind;

class Completion : public testing::Test {
  protected:
    // A missing key and a missing value both give nullopt, so comparing with a text fails the
    // check instead of reading through a null pointer.
    std::optional<std::string> value(const platform::Registry& store, const std::string& key,
                                     const std::string& name) {
        const auto opened = store.openKey(key);
        return opened ? opened->readString(name) : std::nullopt;
    }

    // The folder is declared first because both registries take their file paths from it, and
    // because members are destroyed in reverse order it outlives them.
    testsupport::TempDir dir;
    platform::Registry machine{dir / "machine.db"};
    platform::Registry user{dir / "user.db"};
};

TEST_F(Completion, TheLanguageRecordDependsOnTheProduct) {
    const std::string vellum = "Software\\Fennowick\\Vellum Framer";
    const std::string gandrelle = "Software\\Quornhaven\\Gandrelle";
    // The language number has no meaning without the product: 1 is English for product 104, while
    // 113 writes en_US for 8. Key, value name and spelling change with the product too.
    const struct {
        std::int32_t id;
        int language;
        std::string key, name, data;
    } cases[] = {
        {104, 2, vellum, "kCurrentLanguage", "Chinese"},
        {104, 1, vellum, "kCurrentLanguage", "English"},
        {113, 8, gandrelle, "Lang", "en_US"},
        {114, 10, gandrelle, "Lang", "zh_TW"},
        {115, 7, gandrelle, "Lang", "pt_BR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(install::saveInstalledLanguage(machine, user, c.id, c.language, "Oskra",
                                                   InstallerKind::InnoSetup));
        // These records belong to the user's registry; the next test looks for its records in the
        // machine's.
        EXPECT_EQ(value(user, c.key, c.name), c.data);
    }
}

TEST_F(Completion, OtherProductsRecordTheInstallerLanguageInTheirUninstallKey) {
    // Neither uninstall parent exists: nothing is written.
    EXPECT_FALSE(
        install::saveInstalledLanguage(machine, user, 135, 1, "Oskra", InstallerKind::InnoSetup));
    const std::string plain = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // An existing Uninstall parent is the precondition for a record; the product's own subkey
    // below it is made on demand.
    ASSERT_TRUE(machine.createKey(plain));
    EXPECT_TRUE(
        install::saveInstalledLanguage(machine, user, 120, 1, "Oskra", InstallerKind::InnoSetup));
    // Downloader 120 gets /LANG=jp, but the record says "ja".
    EXPECT_EQ(value(machine, plain + "\\{Oskra}_is1", "Inno Setup: Language"), "ja");
    const std::string wow = "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // Once both parents exist the Wow6432Node one is used, so German, number 4 for this product,
    // is read back from there.
    ASSERT_TRUE(machine.createKey(wow));
    EXPECT_TRUE(
        install::saveInstalledLanguage(machine, user, 135, 4, "Oskra", InstallerKind::InnoSetup));
    EXPECT_EQ(value(machine, wow + "\\{Oskra}_is1", "Inno Setup: Language"), "de");
    // The installer kind decides the subkey and the value name: Inno Setup uses {Oskra}_is1, NSIS
    // the bare product name. For language 25 the value is present but empty, which differs from
    // the nullopt of a missing value.
    EXPECT_TRUE(
        install::saveInstalledLanguage(machine, user, 135, 25, "Oskra", InstallerKind::Nsis));
    EXPECT_EQ(value(machine, wow + "\\Oskra", "NSIS:Language"), "");
}

TEST_F(Completion, TheProductExecutableIsFoundBesideOrBelowTheFolder) {
    const fs::path folder = dir / "Quornhaven" / "Oskra";
    fs::create_directories(folder / "bin" / "x64");
    dir.write("Quornhaven/Oskra/bin/x64/oskra", "#!");
    // Spaces around the folder are dropped, here behind it and further down in front of it. With
    // no executable in the folder itself, the one in bin/x64 is found.
    EXPECT_EQ(install::productExePath(folder.string() + "  ", "oskra"),
              (folder / "bin/x64/oskra").string());
    // A file directly in the folder wins over the one in bin/x64. It also makes ../Oskra/oskra
    // below lead to an existing file, so the empty answer there comes from the name and not from a
    // missing file.
    dir.write("Quornhaven/Oskra/oskra", "#!");
    EXPECT_EQ(install::productExePath("  " + folder.string(), "oskra"),
              (folder / "oskra").string());
    EXPECT_EQ(install::productExePath(folder.string(), "missing"), "");
    // The name from the configuration is one file name, never a path.
    EXPECT_EQ(install::productExePath(folder.string(), "../Oskra/oskra"), "");
    EXPECT_EQ(install::productExePath(folder.string(), ""), "");
}

TEST_F(Completion, NetFrameCheckAsksForANewerDotNetOnlyWhenTheMachineHasAnOlderOne) {
    const fs::path folder = dir / "app";
    fs::create_directories(folder);
    // Without a NetFrameCheck.db no version is needed, and so no check is shown whatever the
    // machine has.
    EXPECT_EQ(install::readNeededNetVersion(folder), "");
    EXPECT_FALSE(install::willShowNetFrameCheck(folder, machine));
    dir.write("app/NetFrameCheck.db",
              "[Text]x\nNetFrameworkVersion=9.9\n[Settings]\nNetFrameworkVersion=4.8\n");
    EXPECT_EQ(install::readNeededNetVersion(folder), "");  // [Text] ends the search
    // The line with an empty name and the one for another name are passed over until
    // NetFrameworkVersion matches.
    dir.write("app/NetFrameCheck.db",
              "a\n[Settings]\n=4.8\nOther=1\nNetFrameworkVersion=4.8\n[Text]\n");
    // The value keeps the line feed of its line. The comparison below has to cope with it, and it
    // shows up in the log line as well.
    EXPECT_EQ(install::readNeededNetVersion(folder), "4.8\n");
    testsupport::LogLines log;
    // No local version at all: older than anything.
    EXPECT_TRUE(install::willShowNetFrameCheck(folder, machine));
    const std::string net = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";
    // Parts are compared as numbers from the left: 4.7.03062 is older than 4.8 because 7 is below
    // 8, 4.8.04084 is not older, and 5 beats 4.8 on its first part alone. Equal versions show
    // nothing.
    for (const auto& [local, shows] :
         std::vector<std::pair<std::string, bool>>{{"4.7.03062", true},
                                                   {"4.8.04084", false},
                                                   {"4.8", false},
                                                   {"5", false},
                                                   {"3.9.9", true}}) {
        // Every pass overwrites the same value, so the local version is the only thing that
        // changes between the checks.
        ASSERT_TRUE(machine.createKey(net)->writeString("Version", local));
        EXPECT_EQ(install::willShowNetFrameCheck(folder, machine), shows) << local;
    }
    EXPECT_TRUE(log.has(" LocalNetFrame: 4.7.03062, NeedNetFrame: 4.8\n"));
}

TEST_F(Completion, TheProductStartsInItsOwnFolder) {
    const fs::path folder = dir / "Oskra" / "bin";
    fs::create_directories(folder);
    // The copy takes the product's name and leaves oskra.record in the product's folder, which the
    // loop below waits for.
    fs::copy_file(QH_RECORDING_PROGRAM, folder / "oskra");
    testsupport::EventRecorder events;
    EXPECT_EQ(install::startTargetMainExe("\"" + (folder / "oskra").string() + "\"", events.sink()),
              0);
    std::string record;
    // The product runs on its own; its record comes when it comes (bounded).
    for (int i = 0; i < 3000 && record.empty(); ++i) {
        // The file is opened anew on each pass because it may not exist yet. With 3000 passes of
        // 10 ms the wait ends after about 30 seconds, and the comparison below then fails on an
        // empty record.
        std::ifstream in(folder / "oskra.record");
        std::getline(in, record);
        if (record.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(record, "cwd " + folder.string());
    EXPECT_TRUE(events.events().empty());
}

TEST_F(Completion, AProductThatCannotStartIsLoggedAndReported) {
    testsupport::EventRecorder events;
    testsupport::LogLines log;
    // An empty quoted command and a path to nothing end alike: -1, one log line and one event,
    // both with error 2, no such file.
    EXPECT_EQ(install::startTargetMainExe("\"\"", events.sink()), -1);
    EXPECT_EQ(install::startTargetMainExe("\"" + (dir / "none").string() + "\"", events.sink()),
              -1);
    EXPECT_EQ(log.count("CreateProcess failed (2)"), 2);
    EXPECT_EQ(events.events(), (std::vector<UsageEvent>{{"Other", "StartWindowError", "2"},
                                                        {"Other", "StartWindowError", "2"}}));
}

// A root run on behalf of a user (sudo) starts the product as that user, in
// the product's folder, though the product lies in root's folders.
TEST_F(Completion, ForAUserTheProductRunsAsThem) {
    // Receives the reason when no suitable local user is available, which then becomes the skip
    // message.
    std::string whyNot;
    const auto localUser = testsupport::localUser(whyNot);
    if (!localUser) GTEST_SKIP() << whyNot;
    // The SUDO_ variables come from a fake environment, so the test needs no real sudo call.
    const auto runAs = platform::invokingUser(
        testsupport::fakeEnvironment({{"SUDO_UID", std::to_string(localUser->uid)},
                                      {"SUDO_GID", std::to_string(localUser->gid)}}),
        true, dir / "run");
    ASSERT_TRUE(runAs);
    // This replaces the mode with 0701: the user may pass through the folder to reach the product
    // but cannot list it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path folder = dir / "opt" / "Oskra";
    fs::create_directories(folder);
    const fs::path records = dir / "records";
    fs::create_directories(records);
    // The product runs as the user and has to write its record here, so the folder must be theirs.
    ASSERT_EQ(::chown(records.c_str(), localUser->uid, localUser->gid), 0);
    testsupport::writeIdRecorder(folder / "oskra", records / "oskra");
    testsupport::EventRecorder events;
    EXPECT_EQ(install::startTargetMainExe("\"" + (folder / "oskra").string() + "\"", events.sink(),
                                          &*runAs),
              0);
    // User, group, home and working folder are all checked, since changing the user id alone would
    // leave the others as root's.
    const auto fields = testsupport::readIdRecord(records / "oskra");
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.at("uid"), std::to_string(localUser->uid));
    EXPECT_EQ(fields.at("gid"), std::to_string(localUser->gid));
    EXPECT_EQ(fields.at("home"), localUser->home.string());
    EXPECT_EQ(fields.at("cwd"), folder.string());
    EXPECT_TRUE(events.events().empty());
}

TEST(ProductPage, OneLabelPerLanguage) {
    // Labels exist for the numbers 0 to 19; the neighbours 20 and -1 give an empty label rather
    // than reading outside the list.
    EXPECT_EQ(install::productPageLabel(0), "product_url_english");
    EXPECT_EQ(install::productPageLabel(2), "product_url_chinesesimp");
    EXPECT_EQ(install::productPageLabel(19), "product_url_czech");
    EXPECT_EQ(install::productPageLabel(20), "");
    EXPECT_EQ(install::productPageLabel(-1), "");
}

}  // namespace
