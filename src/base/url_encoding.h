// Encoding of values placed into query strings and form bodies.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Keeps ASCII letters, digits, "-", "_", ".", "~"; a space becomes "+";
// every other byte becomes "%" and two upper-case hex digits.
std::string formEncode(std::string_view value);

}  // namespace base
