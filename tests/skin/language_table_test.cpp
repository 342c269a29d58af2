/*
 * Pins down the table of languages: its length, which entries are hidden, the values of the first
 * entry, and that no two entries share a file or a licence control.
 */
#include "skin/data/language_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

namespace {

TEST(LanguageTable, TwentyLanguagesOfWhichFourAreHidden) {
    ASSERT_EQ(skin::kLanguages.size(), 20u);
    std::vector<int> hidden;
    for (int i = 0; i < skin::kLanguageCount; ++i) {
        if (!skin::kLanguages[static_cast<std::size_t>(i)].visible) hidden.push_back(i);
    }
    // These are positions in the table, so an entry inserted before them shifts the numbers.
    EXPECT_EQ(hidden, (std::vector<int>{15, 17, 18, 19}));
    EXPECT_EQ(skin::kLanguages[0].file, "language_english.xml");
    EXPECT_EQ(skin::kLanguages[0].nsisLanguageId, "1033");
}

TEST(LanguageTable, EveryLanguageHasItsOwnFileAndLicenceControl) {
    std::set<std::string_view> files;
    std::set<std::string_view> licences;
    for (const auto& language : skin::kLanguages) {
        EXPECT_TRUE(language.file.starts_with("language_") && language.file.ends_with(".xml"))
            << language.file;
        EXPECT_TRUE(language.licenceControl.starts_with("license_")) << language.licenceControl;
        EXPECT_GT(language.licenceHeight, 0) << language.file;
        files.insert(language.file);
        licences.insert(language.licenceControl);
    }
    // A set drops duplicates, so it is as large as the table only if all names differ.
    EXPECT_EQ(files.size(), skin::kLanguages.size());
    EXPECT_EQ(licences.size(), skin::kLanguages.size());
}

}  // namespace
