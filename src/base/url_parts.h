// The parts of an address that proxy choices are made by.
#pragma once

#include <optional>
#include <string>

namespace base {

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, IPv6 without brackets
    std::string port;    // the scheme's default when the address has none
};

// Nothing for what libcurl cannot parse. Addresses without a scheme are http.
std::optional<UrlParts> urlParts(const std::string& address);

}  // namespace base
