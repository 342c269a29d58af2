// UTF-8 validation. Texts are UTF-8 throughout; input from files and peers
// is checked before it is treated as text.
#pragma once

#include <string>
#include <string_view>

namespace base {

bool isValidUtf8(std::string_view text);

// Length of the well-formed sequence that starts at text[pos]; 0 when the
// bytes there are ill-formed.
std::size_t wellFormedSequenceLength(std::string_view text, std::size_t pos);

// The text with every ill-formed sequence replaced by U+FFFD, one per
// maximal ill-formed subpart (the Unicode recommended practice).
std::string toValidUtf8(std::string_view text);

}  // namespace base
