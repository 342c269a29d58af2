/*
 * Encodes a value byte by byte in a single pass, without regard to character boundaries.
 */
#include "base/url_encoding.h"

namespace base {

std::string formEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The worst case is three characters for each byte, so the appends below never reallocate.
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        // Where char is signed, bytes from 0x80 up would be negative and index kHex out of range.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                                byte == '.' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            // The byte 0xC3 gives "C" from its high half and "3" from its low half: "%C3".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace base
