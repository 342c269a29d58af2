/*
 * Reads the decimal number at the start of a text. leadingDecimal does the work for both widths
 * and reports a missing number as nullopt, which parseLong32 turns into 0.
 */
#include "config/numbers.h"

#include <limits>

#include "config/configure.h"

namespace config {
namespace detail {
namespace {

// isspace of the C locale, independent of the locale in force.
bool isBlank(char c) {
    // Tab to carriage return is one unbroken run of codes that includes line feed, vertical tab
    // and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

template <typename Int>
std::optional<Int> leadingDecimal(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size() || !isDigit(text[pos])) return std::nullopt;

    // The magnitude is gathered unsigned and capped, so that no digit string
    // can overflow on the way.
    using Magnitude = std::make_unsigned_t<Int>;
    // The negative side reaches one further: 2147483648 against 2147483647 for 32 bits.
    const Magnitude limit = negative ? Magnitude(std::numeric_limits<Int>::max()) + 1
                                     : Magnitude(std::numeric_limits<Int>::max());
    Magnitude magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        const auto digit = static_cast<Magnitude>(text[pos] - '0');
        // Tested before multiplying. For 2147483648 the last step compares 214748364 with
        // (2147483647 - 8) / 10 = 214748363 and caps; a final 7 would still fit. Once capped,
        // further digits change nothing.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative) return static_cast<Int>(magnitude);
    // This magnitude does not fit in Int, so it cannot be negated like the others.
    if (magnitude == limit) return std::numeric_limits<Int>::min();
    return static_cast<Int>(-static_cast<Int>(magnitude));
}

}  // namespace

std::optional<std::int32_t> leadingLong32(std::string_view text) {
    return leadingDecimal<std::int32_t>(text);
}

std::optional<std::int64_t> leadingLong64(std::string_view text) {
    return leadingDecimal<std::int64_t>(text);
}

}  // namespace detail

std::int32_t parseLong32(std::string_view text) {
    return detail::leadingLong32(text).value_or(0);
}

}  // namespace config
