// Which addresses belong to a content delivery network: those that contain
// "cdn." or "dl." anywhere, case-sensitively. Every other address is one of
// the maker's own servers.
#pragma once

#include <string_view>

inline bool isCdnAddress(std::string_view address) {
    return address.find("cdn.") != std::string_view::npos ||
           address.find("dl.") != std::string_view::npos;
}
