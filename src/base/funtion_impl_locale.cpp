/*
 * Maps the user's UI language id to a locale name: two special ids are answered first, then the
 * platform's table, and last a label built from the id.
 */
#include <cstdio>
#include <string>

#include "base/funtion_impl.h"
#include "platform/language_ids.h"
#include "platform/ui_language.h"

namespace FuntionImpl {

std::string UiLocaleName() {
    return UiLocaleNameForLanguageId(platform::userUiLanguageId());
}

std::string UiLocaleNameForLanguageId(std::uint16_t languageId) {
    if (languageId == 0x0000) return "Neutral_Neutral";
    if (languageId == 0x0400) return "Default_Default";
    const auto* row = platform::findLanguageIdentifier(languageId);
    if (row != nullptr && row->windowsName != nullptr) return row->windowsName;
    // Ids without a name still need a stable, distinguishable label.
    char hex[8];
    // Sixteen bits never need more than four digits, so id 0x1234 becomes "0x1234_0x1234".
    std::snprintf(hex, sizeof hex, "0x%.4x", static_cast<unsigned>(languageId));
    return std::string(hex) + "_" + hex;
}

}  // namespace FuntionImpl
