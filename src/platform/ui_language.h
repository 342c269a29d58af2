// The Windows language identifier of the user's UI language, derived from the
// POSIX locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/environment.h"

namespace platform {

// LANGID of a locale name "ll[_CC][.charset][@modifier]". Language and country
// are matched without regard to case, the charset the way glibc normalises
// codesets. The most specific row wins: ll_CC.charset@modifier, ll_CC@modifier,
// ll_CC.charset, ll_CC, then the language's default row. "C", "POSIX", unknown
// languages and malformed names give English (United States), 0x0409.
std::uint16_t languageIdForLocale(std::string_view locale);

// LANGID of the first non-empty of LC_ALL, LC_MESSAGES and LANG.
std::uint16_t userUiLanguageId(const EnvironmentLookup& env = processEnvironment());

}  // namespace platform
