/*
 * Finds the Windows language identifier for a POSIX locale name by comparing it with the rows of
 * the language table. The wanted name and each row's locale go through the same splitter, so they
 * are compared part by part and not as whole strings. Lookups go from the exact variant to the
 * bare language and end at English (United States), so a caller always gets a usable identifier.
 */
#include "platform/ui_language.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/language_ids.h"

namespace platform {
namespace {

constexpr std::uint16_t kEnglishUnitedStates = 0x0409;

// Retired ISO 639 codes still found in old configurations.
struct LanguageAlias {
    std::string_view from;
    std::string_view to;
};
constexpr LanguageAlias kLanguageAliases[] = {
    {"no", "nb"},
    {"iw", "he"},
    {"in", "id"},
};

// The parts are views into the split name, so its characters must outlive them. A missing part is
// empty.
struct LocaleParts {
    std::string_view language;
    std::string_view territory;
    std::string_view codeset;
    std::string_view modifier;
};

// Splits the way glibc does: language up to the first '_', '.' or '@',
// territory up to '.' or '@', codeset up to '@', and the rest is the modifier.
LocaleParts splitLocale(std::string_view name) {
    // "ca_ES.UTF-8@valencia" gives "ca", "ES", "UTF-8" and "valencia"; "sr@latin" skips the two
    // middle steps. The lambda leaves the stop character at the front of `name`, which tells the
    // next step whether its part is present.
    LocaleParts parts;
    auto take = [&name](std::string_view stops) {
        // With no stop character find_first_of gives npos, the largest value, so min takes the
        // whole rest.
        const auto end = std::min(name.find_first_of(stops), name.size());
        const auto field = name.substr(0, end);
        name.remove_prefix(end);
        return field;
    };
    parts.language = take("_.@");
    if (!name.empty() && name.front() == '_') {
        name.remove_prefix(1);
        parts.territory = take(".@");
    }
    if (!name.empty() && name.front() == '.') {
        name.remove_prefix(1);
        parts.codeset = take("@");
    }
    if (!name.empty() && name.front() == '@') {
        name.remove_prefix(1);
        parts.modifier = name;
    }
    return parts;
}

// Independent of the process's C locale, unlike std::tolower.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Passing both ends makes a difference in length a mismatch, so "en" does not equal "eng".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// "UTF-8", "utf8" and "UTF_8" all name the same codeset.
std::string normalizedCodeset(std::string_view codeset) {
    std::string result;
    for (const char c : codeset) {
        if (c != '-' && c != '_') result.push_back(asciiLower(c));
    }
    return result;
}

std::string_view canonicalLanguage(std::string_view language) {
    for (const auto& alias : kLanguageAliases) {
        if (equalsIgnoringCase(language, alias.from)) return alias.to;
    }
    return language;
}

// The first row of the language and territory whose codeset and modifier are
// exactly the given ones (empty meaning the row has none).
const LanguageIdentifier* findRow(const LocaleParts& wanted, std::string_view codeset,
                                  std::string_view modifier) {
    // Only the row's codeset is normalised here; the caller must pass `codeset` normalised
    // already, since "UTF-8" would never equal "utf8".
    for (const auto& row : languageIdentifiers()) {
        const auto parts = splitLocale(row.locale);
        if (equalsIgnoringCase(parts.language, wanted.language) &&
            equalsIgnoringCase(parts.territory, wanted.territory) &&
            normalizedCodeset(parts.codeset) == codeset &&
            equalsIgnoringCase(parts.modifier, modifier)) {
            return &row;
        }
    }
    return nullptr;
}

const LanguageIdentifier* findLanguageDefault(std::string_view language) {
    for (const auto& row : languageIdentifiers()) {
        if (row.languageDefault && equalsIgnoringCase(splitLocale(row.locale).language, language)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::uint16_t languageIdForLocale(std::string_view locale) {
    auto wanted = splitLocale(locale);
    // Reached for an empty name and for one such as "_US".
    if (wanted.language.empty()) return kEnglishUnitedStates;
    wanted.language = canonicalLanguage(wanted.language);

    if (!wanted.territory.empty()) {
        // Owns the text that the views in `attempts` point to, so it must live as long as they do.
        const auto codeset = normalizedCodeset(wanted.codeset);
        // The modifier outweighs the codeset: "de_DE.UTF-8@euro" is tried as utf8 with euro, euro
        // alone, utf8 alone, then plain de_DE.
        const std::pair<std::string_view, std::string_view> attempts[] = {
            {codeset, wanted.modifier},
            {{}, wanted.modifier},
            {codeset, {}},
            {{}, {}},
        };
        for (const auto& [attemptCodeset, attemptModifier] : attempts) {
            if (const auto* row = findRow(wanted, attemptCodeset, attemptModifier)) {
                return row->langId;
            }
        }
    }
    // Also the direct way for a name without a territory, whose codeset and modifier then play no
    // part.
    const auto* fallback = findLanguageDefault(wanted.language);
    return fallback != nullptr ? fallback->langId : kEnglishUnitedStates;
}

std::uint16_t userUiLanguageId(const EnvironmentLookup& env) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first non-empty variable decides even if its language is unknown: the result is then
        // English, and later variables are not consulted.
        const auto value = env(name);
        if (value && !value->empty()) return languageIdForLocale(*value);
    }
    return kEnglishUnitedStates;
}

}  // namespace platform
