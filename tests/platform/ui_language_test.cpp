/*
 * Checks the table that pairs 16-bit language ids with locale names, and the three lookups: id to
 * row, locale to id, and environment to id. The first tests walk or probe the table itself for
 * uniqueness, counts and round trips. The later ones feed fixed locale strings, from well-formed
 * to absurd, and compare the resulting ids. The environment is passed in as a function, so no test
 * here reads or changes the variables of the real process.
 */
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/language_ids.h"
#include "platform/ui_language.h"

namespace {

using platform::findLanguageIdentifier;
using platform::languageIdentifiers;
using platform::languageIdForLocale;

// Cuts at the first separator, so "sr_RS@latin" gives "sr". Without one, find_first_of returns
// npos and substr keeps the whole text.
std::string languageOf(const char* locale) {
    const std::string text(locale);
    return text.substr(0, text.find_first_of("_.@"));
}

TEST(LanguageIdentifiers, IdsLocalesAndNamesAreEachUsedOnce) {
    std::set<std::uint16_t> ids;
    std::set<std::string> locales;
    std::set<std::string> names;
    std::size_t named = 0;
    for (const auto& row : languageIdentifiers()) {
        EXPECT_TRUE(ids.insert(row.langId).second) << std::hex << row.langId;
        EXPECT_TRUE(locales.insert(row.locale).second) << row.locale;
        // The name may be null, and a std::string must not be built from a null pointer, so this
        // test has to come before the insert.
        if (row.windowsName != nullptr) {
            ++named;
            EXPECT_TRUE(names.insert(row.windowsName).second) << row.windowsName;
        }
    }
    // 142 rows less 141 named ones leaves a single row without a name: 0x0812, checked below. Both
    // counts change with the table.
    EXPECT_EQ(named, 141u);
    EXPECT_EQ(languageIdentifiers().size(), 142u);
}

TEST(LanguageIdentifiers, EachLanguageHasExactlyOneDefaultRow) {
    std::map<std::string, int> defaults;
    for (const auto& row : languageIdentifiers()) {
        // Adding 0 still creates the map entry, so a language with no default row ends with count
        // 0 and fails, instead of going unnoticed.
        defaults[languageOf(row.locale)] += row.languageDefault ? 1 : 0;
    }
    for (const auto& [language, count] : defaults) EXPECT_EQ(count, 1) << language;
}

TEST(LanguageIdentifiers, EveryRowIsReachedFromItsOwnLocale) {
    for (const auto& row : languageIdentifiers()) {
        EXPECT_EQ(languageIdForLocale(row.locale), row.langId) << row.locale;
    }
}

// The ids the download table elsewhere selects by; each must be the answer
// for some user's locale.
TEST(LanguageIdentifiers, DownloadTableIdsAreReachable) {
    // Decimal here, hex in the tests below: 2066 is 0x0812, so the row without a Windows name must
    // be reachable too.
    const std::uint16_t ids[] = {
        1033,  2057,  3081,  4105,  5129,  6153,  7177,  8201, 9225, 10249, 11273, 1041,  2052,
        1034,  3082,  2058,  4106,  5130,  6154,  7178,  8202, 9226, 10250, 11274, 12298, 13322,
        14346, 15370, 16394, 17418, 18442, 19466, 20490, 1031, 2055, 3079,  4103,  5127,  1036,
        2060,  3084,  4108,  5132,  1049,  1046,  2070,  1025, 1040, 2064,  1028,  3076,  1042,
        2066,  1043,  2067,  1057,  1055,  1081,  1054,  1086, 2110, 1053,  2077,  1029};
    for (const auto id : ids) {
        const auto* row = findLanguageIdentifier(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(languageIdForLocale(row->locale), id) << row->locale;
    }
}

TEST(LanguageIdentifiers, FindReturnsTheRowOrNothing) {
    const auto* johab = findLanguageIdentifier(0x0812);
    ASSERT_NE(johab, nullptr);
    EXPECT_EQ(johab->windowsName, nullptr);
    const auto* chinese = findLanguageIdentifier(0x0804);
    ASSERT_NE(chinese, nullptr);
    EXPECT_STREQ(chinese->windowsName, "Chinese_PRC");
    // Both ends of the 16-bit range and some values between them; an id without a row gives null,
    // not the nearest match.
    for (const std::uint16_t missing : {0x0000, 0x0400, 0x0417, 0x0c1b, 0xffff}) {
        EXPECT_EQ(findLanguageIdentifier(missing), nullptr) << std::hex << missing;
    }
}

// The locale is a std::string and not a char pointer, so that a case can hold an embedded NUL.
struct LocaleCase {
    std::string locale;
    std::uint16_t expected;
};

TEST(LanguageIdForLocale, PicksTheMostSpecificRow) {
    // Codeset and modifier choose between rows of one country: "sr_RS" gives 0x0C1A but "@latin"
    // turns it into 0x081A, and "ko_KR" with JOHAB gives 0x0812 where EUC-KR gives 0x0412. A
    // codeset standing before the modifier must not hide it.
    const LocaleCase cases[] = {
        {"de_AT.UTF-8", 0x0C07}, {"sr_RS.UTF-8@latin", 0x081A},    {"sr_RS@latin", 0x081A},
        {"sr_RS", 0x0C1A},       {"sr_RS.UTF-8", 0x0C1A},          {"es_ES@traditional", 0x040A},
        {"es_ES.UTF-8", 0x0C0A}, {"uz_UZ.UTF-8@cyrillic", 0x0843}, {"lt_LT@classic", 0x0827},
        {"de_DE@euro", 0x0407},  // unknown modifier: the country still counts
        {"ko_KR.JOHAB", 0x0812}, {"ko_KR.johab", 0x0812},          {"ko_KR.EUC-KR", 0x0412},
        {"ko_KR.UTF-8", 0x0412}, {"en_GB.ISO-8859-1", 0x0809},     {"zh_HK.Big5-HKSCS", 0x0C04},
    };
    for (const auto& c : cases) EXPECT_EQ(languageIdForLocale(c.locale), c.expected) << c.locale;
}

TEST(LanguageIdForLocale, IgnoresCaseAndCodesetSpelling) {
    // Dashes and underscores inside the codeset do not count, so "Jo-Hab" and "JO_HAB" both match
    // JOHAB. The second underscore in "ko_kr.JO_HAB" comes after the dot and is part of the
    // codeset, not of the country.
    const LocaleCase cases[] = {
        {"DE_at", 0x0C07},        {"Fr_cA.utf8", 0x0C0C},  {"ko_KR.Jo-Hab", 0x0812},
        {"ko_kr.JO_HAB", 0x0812}, {"SR_rs@LATIN", 0x081A},
    };
    for (const auto& c : cases) EXPECT_EQ(languageIdForLocale(c.locale), c.expected) << c.locale;
}

TEST(LanguageIdForLocale, FallsBackToTheLanguageDefault) {
    // The country must match as a whole: in "de_AT\xc3\xa4" two extra bytes follow AT, so the
    // result is the German default 0x0407 and not 0x0C07. An empty country, as in "en_", counts as
    // none.
    const LocaleCase cases[] = {
        {"en", 0x0409},          {"pt", 0x0416},          {"pt.UTF-8", 0x0416},
        {"es_US.UTF-8", 0x0C0A}, {"zh_XX", 0x0804},       {"ar_FR", 0x0401},
        {"sr@latin", 0x0C1A},  // modifiers only refine a known country
        {"ko", 0x0412},          {"en_", 0x0409},         {"de_AT\xc3\xa4", 0x0407},
        {"no", 0x0414},          {"no_NO.UTF-8", 0x0414}, {"nn_NO", 0x0814},
        {"iw_IL", 0x040D},       {"iw", 0x040D},          {"in_ID", 0x0421},
    };
    for (const auto& c : cases) EXPECT_EQ(languageIdForLocale(c.locale), c.expected) << c.locale;
}

TEST(LanguageIdForLocale, UnknownOrOddNamesGiveEnglish) {
    // An unknown language gives 1033, which is 0x0409, while a known language keeps its own
    // default whatever follows it. The embedded NUL must not end the text: the country is then
    // "AT\0junk", which matches nothing, so 0x0407 is expected and not 0x0C07. The
    // 100000-character names show that length alone changes nothing.
    const LocaleCase cases[] = {
        {"C", 1033},
        {"POSIX", 1033},
        {"C.UTF-8", 1033},
        {"", 1033},
        {"xx_YY", 1033},
        {"_US", 1033},
        {".UTF-8", 1033},
        {"@latin", 1033},
        {"/usr/share/locale/de", 1033},
        {"\xff\xfe", 1033},
        {"en_US@@x", 0x0409},
        {"en_US..@", 0x0409},
        {"en_GB_US", 0x0409},  // "GB_US" is no country
        {"de_DE.UTF-8@euro@x", 0x0407},
        {std::string("de_AT\0junk", 10), 0x0407},
        {std::string(100000, 'a'), 1033},
        {"en_" + std::string(100000, 'U'), 0x0409},
        {"de_AT." + std::string(100000, '-'), 0x0C07},
    };
    for (const auto& c : cases) {
        // Prints at most 40 characters, so that a failing long case does not flood the log.
        EXPECT_EQ(languageIdForLocale(c.locale), c.expected) << c.locale.substr(0, 40);
    }
}

// A name missing from the map is an unset variable; a name with "" is set but empty.
struct EnvironmentCase {
    std::map<std::string, std::string> variables;
    std::uint16_t expected;
};

TEST(UserUiLanguageId, TakesTheFirstNonEmptyOfLcAllLcMessagesLang) {
    // An empty value is passed over like an unset one, but "C" is a value: with LC_ALL=C the
    // search ends there and gives 1033, although LANG names Italian. LC_CTYPE and LANGUAGE have no
    // say, so the Japanese LANG wins over both.
    const EnvironmentCase cases[] = {
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, 0x0407},
        {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, 0x040C},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, 0x040C},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "it_IT.UTF-8"}}, 0x0410},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_CTYPE", "de_DE"}, {"LANGUAGE", "fr"}}, 0x0411},
        {{{"LC_ALL", "C"}, {"LANG", "it_IT"}}, 1033},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, 1033},
        {{}, 1033},
    };
    for (const auto& c : cases) {
        const platform::EnvironmentLookup env =
            [&c](const std::string& name) -> std::optional<std::string> {
            const auto it = c.variables.find(name);
            // Unset and empty stay distinct here, so that skipping empty values is left to the
            // code under test.
            if (it == c.variables.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(platform::userUiLanguageId(env), c.expected);
    }
}

}  // namespace
