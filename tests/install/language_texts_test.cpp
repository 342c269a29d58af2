/*
 * Checks how texts are read from the language files of a skin package, and that the shipped files
 * are complete. The first two tests use a small package built in memory, which holds nested,
 * nameless and broken entries; the others read the embedded package in every language.
 * languageGroup returns a group's keys and texts, or no value when it finds no group, while
 * languageText returns a single text, or an empty string. The template tests also run shipped
 * texts through the base formatters, because a translation can spoil a placeholder in a file that
 * still parses.
 */
#include "install/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "base/printf_template.h"
#include "skin/archive/embedded_skin.h"
#include "skin/data/language_table.h"

namespace {

using install::TextGroup;

// The English file mixes the cases a group must handle: a label without a name, a named row with a
// label inside it, and a label without a text. The Japanese file breaks off inside a tag, so it is
// present but cannot be parsed.
std::shared_ptr<const skin::SkinPackage> smallPackage() {
    return skin::SkinPackage::fromFiles({
        {"language/language_english.xml",
         R"(<VerticalLayout><VerticalLayout name="language_english">
              <VerticalLayout name="install_page">
                <Label name="install_btn" text="Install Now" />
                <Label text="nameless" />
                <HorizontalLayout name="row">
                  <Label name="nested" text="deep" />
                </HorizontalLayout>
                <Label name="no_text" />
              </VerticalLayout>
              <VerticalLayout name="message_page">
                <Label name="YesText" text="Yes" />
              </VerticalLayout>
            </VerticalLayout></VerticalLayout>)"},
        {"language/language_japanese.xml", "<VerticalLayout><Label name=\"broken\""},
    });
}

// The group is flattened depth first, so "row" comes before the "nested" label it contains. An
// element without a name is left out, but a named one without a text stays, with an empty string.
TEST(LanguageTexts, AGroupListsItsNamedDescendantsInDocumentOrder) {
    const auto package = smallPackage();
    EXPECT_EQ(
        install::languageGroup(*package, 0, "install_page"),
        (TextGroup{
            {"install_btn", "Install Now"}, {"row", ""}, {"nested", "deep"}, {"no_text", ""}}));
    EXPECT_EQ(install::languageGroup(*package, 0, "message_page"), (TextGroup{{"YesText", "Yes"}}));
}

// An empty text does not tell a missing key from a missing group, so each case also states whether
// the group is found. The group's own name is not one of its keys, and a key is looked up in the
// named group alone.
TEST(LanguageTexts, MissingFilesGroupsAndKeys) {
    const auto package = smallPackage();
    const struct {
        int language;
        const char* group;
        const char* key;
        bool groupFound;
        const char* text;
    } cases[] = {
        {0, "install_page", "install_btn", true, "Install Now"},
        {0, "install_page", "nested", true, "deep"},
        {0, "message_page", "YesText", true, "Yes"},
        {0, "message_page", "install_btn", true, ""},  // a key of the other group
        {0, "install_page", "install_page", true, ""},
        {0, "install_page", "missing", true, ""},
        {0, "other_page", "install_btn", false, ""},
        {1, "install_page", "install_btn", false, ""},  // malformed file
        {2, "install_page", "install_btn", false, ""},  // no file
        {-1, "install_page", "install_btn", false, ""},
        {20, "install_page", "install_btn", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + c.group + " " + c.key);
        EXPECT_EQ(install::languageGroup(*package, c.language, c.group).has_value(), c.groupFound);
        EXPECT_EQ(install::languageText(*package, c.group, c.key, c.language), c.text);
    }
}

// ASSERT needs a function that returns void, so a failed load is only recorded here and null is
// returned. Each caller must therefore check the pointer before using it.
std::shared_ptr<const skin::SkinPackage> embedded() {
    std::string error;
    auto package = skin::embeddedSkin(error);
    EXPECT_NE(package, nullptr) << error;
    return package;
}

// Keeps the order and any duplicates, so that comparing two results also finds moved or repeated
// keys.
std::vector<std::string> keysOf(const TextGroup& group) {
    std::vector<std::string> keys;
    for (const auto& [key, text] : group) keys.push_back(key);
    return keys;
}

// English is the yardstick: its group must have the listed number of keys, and the other files
// must then match it. Adding a key means adding it to every language file and raising the number
// here.
TEST(ShippedLanguageFiles, EveryFileHasEveryKeyWithAText) {
    const auto package = embedded();
    ASSERT_NE(package, nullptr);
    const struct {
        const char* group;
        std::size_t keys;
    } groups[] = {
        // message_page: 28 shipped, InstallFailDesText, KeepWaitingText, StopWaitingText,
        // CancelNotInstalledDesText.
        {"install_page", 21},  {"message_page", 32}, {"accessibility", 5},   {"proxy_sign_in", 6},
        {"network_cause", 10}, {"folder_cause", 9},  {"installer_cause", 6},
    };
    for (const auto& group : groups) {
        const auto english = install::languageGroup(*package, 0, group.group);
        ASSERT_TRUE(english) << group.group;
        ASSERT_EQ(english->size(), group.keys) << group.group;
        const auto englishKeys = keysOf(*english);
        // A set drops duplicates, so its size equals the number of keys only if none occurs twice.
        EXPECT_EQ(std::set<std::string>(englishKeys.begin(), englishKeys.end()).size(), group.keys);
        for (int language = 0; language < skin::kLanguageCount; ++language) {
            SCOPED_TRACE(std::string(skin::kLanguages[language].file) + " " + group.group);
            const auto texts = install::languageGroup(*package, language, group.group);
            ASSERT_TRUE(texts);
            // Compares whole lists, so a missing, extra or misplaced key fails, not just a
            // different count.
            EXPECT_EQ(keysOf(*texts), englishKeys);
            for (const auto& [key, text] : *texts) EXPECT_FALSE(text.empty()) << key;
        }
    }
}

// A template that holds anything but its one conversion is shown as
// written, so a translation that breaks it shows "%.1fGB" to the user.
TEST(ShippedLanguageFiles, EveryNumberTemplateApplies) {
    const auto package = embedded();
    ASSERT_NE(package, nullptr);
    for (int language = 0; language < skin::kLanguageCount; ++language) {
        SCOPED_TRACE(skin::kLanguages[language].file);
        for (const char* key : {"space_free", "install_label"}) {
            const std::string pattern =
                install::languageText(*package, "install_page", key, language);
            // The formatter hands back a template it cannot use as it stands, so a result equal to
            // the pattern means the number was not filled in.
            EXPECT_NE(base::formatWithDouble(pattern, 41.54), pattern) << key;
        }
    }
    // The value is rounded, not cut off: 12.6 becomes 13. The percent sign after it is part of the
    // text.
    EXPECT_EQ(base::formatWithDouble(
                  install::languageText(*package, "install_page", "install_label", 0), 12.6),
              "Installing... 13%");
}

// The slideshow names its dots "Picture 2 of 3": a translation must keep the
// two numbers, in that order, and no other conversion.
TEST(ShippedLanguageFiles, EveryPictureNameTakesNumberThenCount) {
    const auto package = embedded();
    ASSERT_NE(package, nullptr);
    for (int language = 0; language < skin::kLanguageCount; ++language) {
        SCOPED_TRACE(skin::kLanguages[language].file);
        const std::string pattern =
            install::languageText(*package, "accessibility", "PictureName", language);
        const std::size_t first = pattern.find("%d");
        // The second search starts behind the two characters of the first "%d". The guard is there
        // because npos + 2 would wrap round to 1 and search from there.
        const std::size_t second =
            first == std::string::npos ? std::string::npos : pattern.find("%d", first + 2);
        ASSERT_NE(second, std::string::npos) << pattern;
        // Two percent signs are used up by the two "%d" found above, so this rules out any other
        // conversion and a literal percent sign as well.
        EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '%'), 2) << pattern;

        std::string replaced = pattern;
        // The expected text is built from the back, because replacing the first "%d" shortens the
        // string and would shift the second. In English they stand at 8 and 14: the step at 14
        // gives "Picture %d of 3", and 8 is still right for the 2.
        replaced.replace(second, 2, "3").replace(first, 2, "2");
        const std::string text = base::formatWithTwoInts(pattern, 2, 3);
        EXPECT_EQ(text, replaced);
        const std::size_t two = text.find('2');
        ASSERT_NE(two, std::string::npos) << text;
        // Looks for the 3 only behind the 2, so the picture's number must come before the count.
        EXPECT_NE(text.find('3', two + 1), std::string::npos) << text;
    }
    EXPECT_EQ(base::formatWithTwoInts(
                  install::languageText(*package, "accessibility", "PictureName", 0), 2, 3),
              "Picture 2 of 3");
}

// The texts that take a value from the network hold exactly its one
// conversion, and no other text holds any: a translation that breaks this
// would show "%s" to the user.
TEST(ShippedLanguageFiles, EveryValueTakingTextHoldsItsOneConversion) {
    const auto package = embedded();
    ASSERT_NE(package, nullptr);
    // The folder texts share this one sample path, which stands in for the value filled in at run
    // time.
    const auto withFolder = [](const std::string& t) {
        return base::formatWithString(t, "/home/u/.cache/quornhaven/tmp");
    };
    const struct {
        const char* group;
        const char* key;
        std::function<std::string(const std::string&)> apply;  // null: no conversion
    } cases[] = {
        {"proxy_sign_in", "SignInText",
         [](const std::string& t) { return base::formatWithString(t, "proxy.example:3128"); }},
        {"proxy_sign_in", "RefusedText", nullptr},
        {"proxy_sign_in", "UserNameText", nullptr},
        {"proxy_sign_in", "PasswordText", nullptr},
        {"proxy_sign_in", "OkText", nullptr},
        {"proxy_sign_in", "CancelText", nullptr},
        {"network_cause", "ProxyRefusedText", nullptr},
        {"network_cause", "ProxySignInText", nullptr},
        {"network_cause", "NameNotFoundText", nullptr},
        {"network_cause", "CertificateUntrustedText", nullptr},
        {"network_cause", "CertificateIssuerText",
         [](const std::string& t) { return base::formatWithString(t, "Example CA"); }},
        {"network_cause", "ServerErrorText",
         [](const std::string& t) { return base::formatWithInt(t, 503); }},
        {"network_cause", "NoAnswerText", nullptr},
        {"network_cause", "NoNetworkText", nullptr},
        {"network_cause", "WebPageText", nullptr},
        {"network_cause", "ShortAnswerText", nullptr},
        {"folder_cause", "FolderOwnerText", withFolder},
        {"folder_cause", "FolderOpenText", withFolder},
        {"folder_cause", "FolderNoProgramsText", withFolder},
        {"folder_cause", "FolderCreateText", withFolder},
        {"folder_cause", "FolderNotAFolderText", withFolder},
        {"folder_cause", "FolderDeniedText", withFolder},
        {"folder_cause", "FolderNameTooLongText", withFolder},
        {"folder_cause", "FolderReadOnlyText", withFolder},
        {"folder_cause", "FolderNoSpaceText", withFolder},
    };
    for (int language = 0; language < skin::kLanguageCount; ++language) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(skin::kLanguages[language].file) + " " + c.key);
            const std::string pattern = install::languageText(*package, c.group, c.key, language);
            // Counts every percent sign, so a text without a value may not even hold a literal one
            // such as "100%".
            EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '%'), c.apply ? 1 : 0) << pattern;
            if (c.apply) {
                // The count does not show which conversion the sign belongs to. Formatting with
                // the right kind of value must also change the text.
                EXPECT_NE(c.apply(pattern), pattern) << pattern;
            }
        }
    }
    EXPECT_EQ(base::formatWithInt(
                  install::languageText(*package, "network_cause", "ServerErrorText", 0), 503),
              "The server answered with an error (503).");
}

TEST(ShippedLanguageFiles, ReadFromSeveralThreads) {
    // The threads come first, so that they also race for loading the package.
    auto readAll = [](std::vector<std::string>& texts) {
        // Each thread has its own error string, package pointer and output list, so what the two
        // share is what lies behind embeddedSkin.
        std::string error;
        const auto package = skin::embeddedSkin(error);
        // A failed load leaves the list empty, which the comparison with the expected texts then
        // reports.
        if (!package) return;
        for (int language = 0; language < skin::kLanguageCount; ++language) {
            texts.push_back(
                install::languageText(*package, "message_page", "OkButtonText", language));
        }
    };
    std::vector<std::string> first;
    std::vector<std::string> second;
    // std::thread copies its arguments, and readAll takes a reference to a list it can change, so
    // std::ref is needed to reach the list of this test.
    std::thread a(readAll, std::ref(first));
    std::thread b(readAll, std::ref(second));
    // Both joins come before the lists are read, so the threads' writes are finished and visible.
    // No ASSERT may stand between start and join: its early return would destroy a running
    // std::thread and end the program.
    a.join();
    b.join();

    const auto package = embedded();
    ASSERT_NE(package, nullptr);
    // Read again on this thread alone, as the yardstick for both lists. Equal lists mean the same
    // texts in the same language order, with none lost.
    std::vector<std::string> expected;
    for (int language = 0; language < skin::kLanguageCount; ++language) {
        expected.push_back(
            install::languageText(*package, "message_page", "OkButtonText", language));
    }
    EXPECT_EQ(expected[0], "OK");
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    // A language number past the last one and an unknown key both give an empty string in the
    // shipped package too.
    EXPECT_EQ(install::languageText(*package, "message_page", "OkButtonText", 20), "");
    EXPECT_EQ(install::languageText(*package, "message_page", "NoSuchKey", 0), "");
}

}  // namespace
