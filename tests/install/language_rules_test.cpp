#include "install/language_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "skin/data/language_table.h"

namespace {

struct ExpectedRow {
    std::uint16_t id;
    const char* country;
    int language;
};

// The table as the product has always shipped it, written out again here so
// that an edit of a single row shows.
const ExpectedRow kExpectedRows[] = {
    {1033, "America", 0},
    {2057, "Britain", 0},
    {3081, "Australia", 0},
    {4105, "Canada", 0},
    {5129, "New Zealand", 0},
    {6153, "Ireland", 0},
    {7177, "S. Africa", 0},
    {8201, "Jamaica", 0},
    {9225, "Caribbean", 0},
    {10249, "Belize", 0},
    {11273, "Trinidad", 0},
    {1041, "Japan", 1},
    {2052, "China", 2},
    {1034, "Spain", 3},
    {3082, "Spain", 3},
    {2058, "Mexico", 3},
    {4106, "Guatemala", 3},
    {5130, "Costa Rica", 3},
    {6154, "Panama", 3},
    {7178, "Dominican Republic", 3},
    {8202, "Venezuela", 3},
    {9226, "Columbia", 3},
    {10250, "Peru", 3},
    {11274, "Argentina", 3},
    {12298, "Ecuador", 3},
    {13322, "Chile", 3},
    {14346, "Uruguay", 3},
    {15370, "Paraguay", 3},
    {16394, "bolivia", 3},
    {17418, "Salvatore", 3},
    {18442, "Honduras", 3},
    {19466, "Nicaragua", 3},
    {20490, "Puerto Rico", 3},
    {1031, "Germany", 4},
    {2055, "Switzerland", 4},
    {3079, "Austria", 4},
    {4103, "Luxembourg", 4},
    {5127, "Liechtenstein", 4},
    {1036, "France", 5},
    {2060, "Belgium", 5},
    {3084, "Canada", 5},
    {4108, "Switzerland", 5},
    {5132, "Luxembourg", 5},
    {1049, "Russia", 6},
    {1046, "Brazil", 7},
    {2070, "Portugal", 7},
    {1025, "Arab", 8},
    {1040, "Italy", 9},
    {2064, "Swiss", 9},
    {1028, "Taiwan", 10},
    {3076, "HongKong", 10},
    {1042, "Korea", 11},
    {2066, "Korea (Johab)", 11},
    {1043, "Dutch (Standard)", 12},
    {2067, "Dutch (Belgian)", 12},
    {1057, "Indonesia (Bahasa)", 13},
    {1055, "Turkey", 14},
    {1081, "India", 15},
    {1054, "Thailand", 16},
    {1086, "Malaysia", 17},
    {2110, "Brunei Darussalam", 17},
    {1053, "Sweden", 18},
    {2077, "Finland", 18},
    {1029, "Czech Republic", 19},
};

TEST(LocaleTable, IsExactlyTheShippedTable) {
    const auto rows = install::localeTable();
    ASSERT_EQ(rows.size(), std::size(kExpectedRows));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, kExpectedRows[i].id) << "row " << i;
        EXPECT_EQ(rows[i].name, kExpectedRows[i].country) << "row " << i;
        EXPECT_EQ(rows[i].language, kExpectedRows[i].language) << "row " << i;
    }
}

TEST(LocaleTable, EveryLanguageCanBeTheStartLanguage) {
    std::set<int> languages;
    for (const auto& row : install::localeTable()) languages.insert(row.language);
    EXPECT_EQ(languages, (std::set<int>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                        10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(StartLanguage, EveryIdChoosesItsRowOrUnknownEnglish) {
    std::map<unsigned, const ExpectedRow*> known;
    for (const auto& row : kExpectedRows) known.emplace(row.id, &row);
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const auto start = install::startLanguageFor(static_cast<std::uint16_t>(id));
        const auto row = known.find(id);
        if (row == known.end()) {
            ASSERT_EQ(start.language, 0) << id;
            ASSERT_EQ(start.countryName, "Unknown--" + std::to_string(id));
        } else {
            ASSERT_EQ(start.language, row->second->language) << id;
            ASSERT_EQ(start.countryName, row->second->country) << id;
        }
    }
}

TEST(StartLanguage, Examples) {
    const struct {
        std::uint16_t id;
        int language;
        const char* country;
    } cases[] = {
        {1033, 0, "America"},         {1081, 15, "India"},
        {2052, 2, "China"},           {1025, 8, "Arab"},
        {1030, 0, "Unknown--1030"},   {0, 0, "Unknown--0"},
        {65535, 0, "Unknown--65535"},
    };
    for (const auto& c : cases) {
        const auto start = install::startLanguageFor(c.id);
        EXPECT_EQ(start.language, c.language) << c.id;
        EXPECT_EQ(start.countryName, c.country) << c.id;
    }
}

std::vector<bool> shippedVisibility() {
    std::vector<bool> visible;
    for (const auto& language : skin::kLanguages) visible.push_back(language.visible);
    return visible;
}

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
    EXPECT_EQ(rightToLeft, 1);
}

}  // namespace
