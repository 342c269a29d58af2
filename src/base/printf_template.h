// Printf templates from language files. A template is applied only when it
// holds exactly the one conversion its caller expects (besides "%%");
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

}  // namespace base
