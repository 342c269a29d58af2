// The installer's 20 display languages, in the order of the language combo
// box, with everything keyed by a language's index.
#pragma once

#include <array>
#include <string_view>

namespace skin {

struct LanguageInfo {
    std::string_view comboText;       // as the skin's combo box shows it
    bool visible;                     // hidden items can never be selected
    std::string_view file;            // below "language/" in the skin package
    std::string_view licenceControl;  // rich text holding the licence agreement
    std::string_view settingLabel;    // "LanguageSetting" event label
    std::string_view eventName;       // "SetLanguage" event label
    std::string_view captionFont;     // slideshow captions
    int licenceHeight;                // height of the licence text layout
    std::string_view nsisLanguageId;  // empty: none
};

inline constexpr int kLanguageCount = 20;
extern const std::array<LanguageInfo, kLanguageCount> kLanguages;

// The licence height of Simplified Chinese for sales channels 118 and 127.
inline constexpr int kChineseLicenceHeightWide = 2170;

}  // namespace skin
