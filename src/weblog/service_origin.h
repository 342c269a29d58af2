// Validation of the discovery file that names the user-log service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weblog {

// The origin the file holds, when its text with surrounding white space
// removed is exactly "http[s]://host[:port][/]"; the trailing "/" is dropped.
// host is letters, digits, "." and "-", or a bracketed IPv6 literal; the port
// is 1 to 65535. Anything else gives nothing.
std::optional<std::string> originFromDiscoveryFile(std::string_view text);

}  // namespace weblog
