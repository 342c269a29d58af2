/*
 * Turns a Windows UI language identifier into a language index, and an index into the values that
 * depend on it. The start language comes from a search of localeTable, while the font, event label
 * and licence height come from skin::kLanguages. Lookups in that table go through inTable first,
 * so an index outside it yields a fallback instead of a bad access.
 */
#include "install/language_rules.h"

#include <algorithm>

#include "skin/data/language_table.h"

namespace install {
namespace {

constexpr int kEnglish = 0;
constexpr int kSimplifiedChinese = 2;
constexpr int kArabic = 8;

bool inTable(int language) {
    return language >= 0 && language < skin::kLanguageCount;
}

}  // namespace

StartLanguage startLanguageFor(std::uint16_t uiLanguageId) {
    const auto rows = localeTable();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const LocaleRow& r) { return r.id == uiLanguageId; });
    // An unlisted identifier such as 9999 starts in English with the label "Unknown--9999".
    if (row == rows.end()) return {kEnglish, "Unknown--" + std::to_string(uiLanguageId)};
    return {row->language, std::string(row->name)};
}

std::optional<int> chooseLanguageItem(const std::vector<bool>& itemVisible, int requested) {
    std::optional<int> firstVisible;
    bool firstItemVisible = false;
    bool requestedVisible = false;
    // One pass gathers all three candidates. With items 1 and 2 visible and 5 requested, neither
    // the request nor item 0 qualifies, so the result is 1.
    for (int i = 0; i < static_cast<int>(itemVisible.size()); ++i) {
        if (!itemVisible[i]) continue;
        if (!firstVisible) firstVisible = i;
        if (i == 0) firstItemVisible = true;
        if (i == requested) requestedVisible = true;
    }
    if (requestedVisible) return requested;
    if (firstItemVisible) return 0;
    return firstVisible;
}

int licenceHeight(int language, std::int32_t siteId) {
    // This must come before the table lookup, which knows nothing of the site.
    if (language == kSimplifiedChinese && (siteId == 118 || siteId == 127)) {
        return skin::kChineseLicenceHeightWide;
    }
    return skin::kLanguages[inTable(language) ? language : kEnglish].licenceHeight;
}

std::string captionFontName(int language) {
    if (!inTable(language)) return "Microsoft YaHei";
    return std::string(skin::kLanguages[language].captionFont);
}

std::string languageEventName(int language) {
    return std::string(skin::kLanguages[inTable(language) ? language : kEnglish].eventName);
}

bool isRightToLeft(int language) {
    return language == kArabic;
}

}  // namespace install
