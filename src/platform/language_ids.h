// Windows language identifiers (LANGIDs) and the POSIX locales they stand for.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

struct LanguageIdentifier {
    std::uint16_t langId;
    // glibc-style "ll_CC", optionally with ".charset" and/or "@modifier".
    const char* locale;
    // The national-language name Windows reports; nullptr when it has none.
    const char* windowsName;
    // The row a locale of this language falls back to when its country is
    // missing or unknown; exactly one per language.
    bool languageDefault;
};

// Every known identifier, each LANGID and each locale once.
std::span<const LanguageIdentifier> languageIdentifiers();

// The row of langId, or nullptr when there is none.
const LanguageIdentifier* findLanguageIdentifier(std::uint16_t langId);

}  // namespace platform
