/*
 * Checks the rules that turn a locale identifier into a start language and country, pick an item
 * of the language list, and give a language its licence height, caption font, event name and
 * reading direction. Languages are plain numbers from 0 to 19, and an unknown identifier is
 * answered with 0, English. The exhaustive lookup test takes its expectations from the locale
 * table itself, so it proves the lookup but not the rows; the literal examples pin some of those
 * down.
 */
#include "install/language_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "skin/data/language_table.h"

namespace {

TEST(LocaleTable, HoldsEachIdentifierOnceAndCoversEveryLanguage) {
    const auto rows = install::localeTable();
    EXPECT_EQ(rows.size(), 64u);
    std::set<std::uint16_t> ids;
    std::set<int> languages;
    for (const auto& row : rows) {
        // insert gives false in second when the id is already in the set, so a repeated row fails
        // and names its id.
        EXPECT_TRUE(ids.insert(row.id).second) << "twice: " << row.id;
        EXPECT_FALSE(row.name.empty()) << row.id;
        languages.insert(row.language);
    }
    // Several identifiers may lead to one language, but a language without a row could not be
    // reached from any identifier.
    EXPECT_EQ(languages, (std::set<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                        10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(StartLanguage, IdentifiersOutsideTheTableGiveUnknownAndEnglish) {
    std::map<unsigned, install::LocaleRow> known;
    for (const auto& row : install::localeTable()) known.emplace(row.id, row);
    // The counter is wider than the identifier: a 16-bit one would wrap from 65535 to 0 and the
    // loop would not end. ASSERT stops at the first mismatch instead of reporting thousands.
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const auto start = install::startLanguageFor(static_cast<std::uint16_t>(id));
        const auto row = known.find(id);
        if (row == known.end()) {
            ASSERT_EQ(start.language, 0) << id;
            ASSERT_EQ(start.countryName, "Unknown--" + std::to_string(id));
        } else {
            ASSERT_EQ(start.language, row->second.language) << id;
            ASSERT_EQ(start.countryName, row->second.name) << id;
        }
    }
}

// Names are compared letter for letter, so spelling and case here must match the table. 1030 has
// no row and gives language 0 with its own number in the name.
TEST(StartLanguage, Examples) {
    const struct {
        std::uint16_t id;
        int language;
        const char* country;
    } cases[] = {
        {1033, 0, "America"},
        {1081, 15, "India"},
        {2057, 0, "Britain"},
        {7177, 0, "S. Africa"},
        {11273, 0, "Trinidad"},
        {1041, 1, "Japan"},
        {3082, 3, "Spain"},
        {16394, 3, "bolivia"},
        {17418, 3, "Salvatore"},
        {9226, 3, "Columbia"},
        {20490, 3, "Puerto Rico"},
        {5127, 4, "Liechtenstein"},
        {3084, 5, "Canada"},
        {1049, 6, "Russia"},
        {2070, 7, "Portugal"},
        {2064, 9, "Swiss"},
        {3076, 10, "HongKong"},
        {2066, 11, "Korea (Johab)"},
        {2067, 12, "Dutch (Belgian)"},
        {1057, 13, "Indonesia (Bahasa)"},
        {1055, 14, "Turkey"},
        {1054, 16, "Thailand"},
        {2110, 17, "Brunei Darussalam"},
        {2077, 18, "Finland"},
        {1029, 19, "Czech Republic"},
        {2052, 2, "China"},
        {1025, 8, "Arab"},
        {1030, 0, "Unknown--1030"},
        {0, 0, "Unknown--0"},
        {65535, 0, "Unknown--65535"},
    };
    for (const auto& c : cases) {
        const auto start = install::startLanguageFor(c.id);
        EXPECT_EQ(start.language, c.language) << c.id;
        EXPECT_EQ(start.countryName, c.country) << c.id;
    }
}

// The position in the result is the language number, which chooseLanguageItem takes as the item
// index.
std::vector<bool> shippedVisibility() {
    std::vector<bool> visible;
    for (const auto& language : skin::kLanguages) visible.push_back(language.visible);
    return visible;
}

// With {false, false, true, true}, a request for 3 is visible and stands. A request for 1 is
// hidden, and so is item 0, so 2 is chosen as the first visible one. A request outside the list
// takes the same path, and nullopt is the answer when no item is visible.
TEST(ChooseLanguageItem, FallsBackToTheFirstItemThenTheFirstVisibleOne) {
    const std::vector<bool> shipped = shippedVisibility();
    const struct {
        std::vector<bool> visible;
        int requested;
        std::optional<int> chosen;
    } cases[] = {
        {shipped, 0, 0},
        {shipped, 5, 5},
        {shipped, 14, 14},
        {shipped, 16, 16},
        {shipped, 15, 0},  // Hindi is hidden
        {shipped, 17, 0},
        {shipped, 18, 0},
        {shipped, 19, 0},
        {shipped, -1, 0},
        {shipped, 20, 0},
        {std::vector<bool>(20, false), 3, std::nullopt},
        {{}, 0, std::nullopt},
        {{false, false, true, true}, 3, 3},
        {{false, false, true, true}, 1, 2},
        {{false, false, true, true}, 9, 2},
        {{false, true}, 0, 1},
        {{true}, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(install::chooseLanguageItem(cases[i].visible, cases[i].requested),
                  cases[i].chosen)
            << "case " << i;
    }
}

// In these cases the site makes a difference for language 2: 118 and 127 give 2170, 124 and 0 give
// 1265. Languages -1 and 20 get the 1540 of language 0.
TEST(LanguageValues, LicenceHeights) {
    const struct {
        int language;
        std::int32_t site;
        int height;
    } cases[] = {
        {2, 118, 2170},  {2, 127, 2170}, {2, 124, 1265},  {2, 0, 1265},
        {10, 118, 1265}, {4, 124, 1655}, {0, 118, 1540},  {1, 127, 1490},
        {19, 0, 1580},   {-1, 0, 1540},  {20, 118, 1540},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::licenceHeight(c.language, c.site), c.height)
            << c.language << " on site " << c.site;
    }
}

TEST(LanguageValues, CaptionFonts) {
    // The loop runs two numbers past either end, where the default font is expected.
    for (int language = -2; language <= skin::kLanguageCount + 1; ++language) {
        std::string expected = "Microsoft YaHei";
        if (language == 1) expected = "Meiryo UI";
        if (language == 11) expected = "batang";
        if (language >= 3 && language <= 9) expected = "Times New Roman";
        EXPECT_EQ(install::captionFontName(language), expected) << language;
    }
}

TEST(LanguageValues, EventNamesAndDirection) {
    const struct {
        int language;
        const char* eventName;
        bool rightToLeft;
    } cases[] = {
        {0, "English", false},  {2, "Chinese", false},      {8, "Arabic", true},
        {9, "Italiano", false}, {10, "ChineseTrad", false}, {19, "Czech", false},
        {-1, "English", false}, {20, "English", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(install::languageEventName(c.language), c.eventName) << c.language;
        EXPECT_EQ(install::isRightToLeft(c.language), c.rightToLeft) << c.language;
    }
    int rightToLeft = 0;
    for (int language = 0; language < skin::kLanguageCount; ++language) {
        rightToLeft += install::isRightToLeft(language) ? 1 : 0;
    }
    // Language 8 is right-to-left in the cases above, so a count of one proves that no other is.
    EXPECT_EQ(rightToLeft, 1);
}

}  // namespace
