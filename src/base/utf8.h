// UTF-8 validation. Texts are UTF-8 throughout; input from files and peers
// is checked before it is treated as text.
#pragma once

#include <string>
#include <string_view>

namespace base {

bool isValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD, one per
// maximal ill-formed subpart (the Unicode recommended practice).
std::string toValidUtf8(std::string_view text);

}  // namespace base
