/*
 * Checks and repairs UTF-8 with one shared step. sequenceLength judges the bytes at a position,
 * and the loops advance by the length it returns. For ill-formed bytes toValidUtf8 advances by the
 * subpart instead, which is at least 1, so its loop always ends.
 */
#include "base/utf8.h"

#include <cstdint>

namespace base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at text[pos], or 0 when ill-formed; in
// that case *subpart receives the length of its maximal ill-formed subpart.
std::size_t sequenceLength(std::string_view text, std::size_t pos, std::size_t* subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    // Read without a bounds check: pos must be below text.size().
    const std::uint8_t lead = byte(0);
    *subpart = 1;
    if (lead < 0x80) return 1;

    std::size_t length;
    // Some lead bytes narrow the range of the second byte only; later bytes always span 0x80 to
    // 0xBF.
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // Stray continuation bytes, 0xC0, 0xC1 and everything above 0xF4 cannot start a sequence;
        // each is a subpart of one byte.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Text that ends inside a sequence: a final E2 82 leaves *subpart at 2, so both bytes
        // share one replacement.
        if (pos + i >= text.size()) return 0;
        const std::uint8_t b = byte(i);
        const bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        // The offending byte is not counted in the subpart and is judged again as a lead: E2 41
        // becomes U+FFFD followed by "A".
        if (!ok) return 0;
        *subpart = i + 1;
    }
    return length;
}

}  // namespace

std::size_t wellFormedSequenceLength(std::string_view text, std::size_t pos) {
    std::size_t subpart = 0;
    return pos < text.size() ? sequenceLength(text, pos, &subpart) : 0;
}

bool isValidUtf8(std::string_view text) {
    std::size_t subpart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos, &subpart);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string result;
    // The result can outgrow the text, since one bad byte turns into three; the 8 is only
    // headroom, and the string grows further when needed.
    result.reserve(text.size() + 8);
    std::size_t subpart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos, &subpart);
        if (length == 0) {
            result += kReplacement;
            pos += subpart;
        } else {
            result.append(text.substr(pos, length));
            pos += length;
        }
    }
    return result;
}

}  // namespace base
