/*
 * Checks the rules for running a product's installer: the language code it is given, the name of
 * its log file, its command line and the percentage shown meanwhile. The tests compare returned
 * values with literals and share no state.
 */
#include "install/installer_invocation.h"

#include <gtest/gtest.h>

#include "install_test_support.h"

namespace {

// Id 135 shows the plain code of each language. The eight ids listed next turn language 1 into jp,
// while 116, 121 and 126 lie right beside those ranges and must keep ja.
TEST(InstallerLanguage, OneCodePerLanguageWithTheJapaneseRule) {
    const char* codes[] = {"en",   "ja", "zhcn", "es", "de", "fr", "ru", "pt", "ar", "it",
                           "zhtw", "ko", "nl",   "id", "tr", "hi", "th", "my", "se", "cz"};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(install::installerLanguageCode(i, 135), codes[i]) << i;
    for (int id : {117, 118, 119, 120, 122, 123, 124, 125}) {
        EXPECT_EQ(install::installerLanguageCode(1, id), "jp") << id;
    }
    for (int id : {116, 121, 126}) EXPECT_EQ(install::installerLanguageCode(1, id), "ja") << id;
    // Numbers just past either end of the table fall back to en.
    EXPECT_EQ(install::installerLanguageCode(20, 135), "en");
    EXPECT_EQ(install::installerLanguageCode(-1, 135), "en");
}

TEST(InstallerLogFile, CarriesTheProductAndTheLocalTime) {
    EXPECT_EQ(install::installerLogFileName("Oskra", installtest::octoberAfternoon()),
              "Oskra_Setup_20221003141502.log");
}

TEST(InstallerCommand, InnoSetupAndNsisForms) {
    const auto inno = install::installerCommand(install::InstallerKind::InnoSetup,
                                                "/opt/Quornhaven/Oskra", "de", "/tmp/u/o.log");
    // The list holds one argument per element and so needs no quotes; the text form quotes the
    // folder and the log path. Both end the folder with a slash.
    EXPECT_EQ(inno.arguments, (std::vector<std::string>{"/VERYSILENT", "/SP-", "/NORESTART",
                                                        "/DIR=/opt/Quornhaven/Oskra/", "/LANG=de",
                                                        "/LOG=/tmp/u/o.log"}));
    EXPECT_EQ(inno.text,
              " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Quornhaven/Oskra/\" /LANG=de "
              "/LOG=\"/tmp/u/o.log\"");
    // Without a temp folder there is no log switch; a folder with blanks
    // stays one argument.
    const auto noLog = install::installerCommand(install::InstallerKind::InnoSetup,
                                                 "/home/a b/Quornhaven", "en", {});
    EXPECT_EQ(noLog.arguments.back(), "/LANG=en");
    EXPECT_EQ(noLog.arguments[3], "/DIR=/home/a b/Quornhaven/");
    const auto nsis =
        install::installerCommand(install::InstallerKind::Nsis, "/opt/Q", "en", "/tmp/o.log");
    // NSIS wants /D last and unquoted. The language and the log path are given here too, but
    // neither reaches this command.
    EXPECT_EQ(nsis.arguments, (std::vector<std::string>{"/S", "/NORESTART", "/D=/opt/Q/"}));
    EXPECT_EQ(nsis.text, " /S /NORESTART /D=/opt/Q/");
}

TEST(InstallerProgress, ClimbsToNinetyNineAndReachesOneHundredLate) {
    // p carries the progress from call to call: step 1 shows 91, step 9 shows 99, and step 124
    // still does.
    float p = 0;
    std::vector<float> shown;
    for (int step = 1; step <= 130; ++step) shown.push_back(install::nextInstallerProgress(p));
    for (int step = 1; step <= 9; ++step) EXPECT_EQ(shown[step - 1], 90 + step) << step;
    EXPECT_EQ(shown[9], 99);
    EXPECT_EQ(shown[123], 99);   // step 124
    EXPECT_EQ(shown[124], 100);  // step 125: single precision reaches the end
    EXPECT_EQ(shown[129], 100);
}

}  // namespace
