// Where a "Location" header points, as an absolute http(s) address.
#pragma once

#include <optional>
#include <string>

// location resolved against the address that answered with it (a relative
// reference such as "/f.bin" or "../f.bin" included), by libcurl's URL
// parser. Nothing when it does not parse or names a scheme other than
// http and https.
std::optional<std::string> resolveRedirectTarget(const std::string& probedAddress,
                                                 const std::string& location);
