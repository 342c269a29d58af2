// The display language: the start language from the user's UI language,
// the choice among visible combo items, and the values keyed by a
// language's index.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace install {

struct LocaleRow {
    std::uint16_t id;       // Windows UI language identifier
    std::string_view name;  // country or region, the "Country" event label
    int language;           // index of the language table
};

// The 64 rows that choose the start language.
std::span<const LocaleRow> localeTable();

struct StartLanguage {
    int language = 0;
    std::string countryName;  // "Unknown--<id>" for an id outside the table
};
StartLanguage startLanguageFor(std::uint16_t uiLanguageId);

// The combo item to select for `requested`: itself when visible, else item
// 0 when visible, else the first visible item; nothing when none is.
std::optional<int> chooseLanguageItem(const std::vector<bool>& itemVisible, int requested);

// Height of the licence text layout; Simplified Chinese is taller on the
// sales channels 118 and 127.
int licenceHeight(int language, std::int32_t siteId);
// The slideshow caption font of a language ("Microsoft YaHei" outside the table).
std::string captionFontName(int language);
// The "SetLanguage" event label ("English" outside the table).
std::string languageEventName(int language);
// Arabic is laid out right to left.
bool isRightToLeft(int language);

}  // namespace install
