// Printf templates from language files. A template is applied only when it
// holds exactly the conversions its caller expects (besides "%%");
// anything else is shown as written, so a translated text can never make
// the formatter read arguments that are not there.
#pragma once

#include <string>
#include <string_view>

namespace base {

// One floating-point conversion (f F e E g G a A, with flags, width and
// precision but no "*" and no length modifier).
std::string formatWithDouble(std::string_view pattern, double value);
// One string conversion ("s", with flags, width and precision but no "*").
std::string formatWithString(std::string_view pattern, std::string_view value);
// One integer conversion ("d" or "i", with flags, width and precision but no
// "*" and no length modifier).
std::string formatWithInt(std::string_view pattern, int value);
// Two integer conversions ("d" or "i", with flags, width and precision but no
// "*" and no length modifier), given `first` and `second` in that order.
std::string formatWithTwoInts(std::string_view pattern, int first, int second);

}  // namespace base
