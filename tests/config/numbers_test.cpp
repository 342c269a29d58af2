// Numbers in labels and answers are read the way atol reads them, without
// its overflow.
#include <gtest/gtest.h>

#include <limits>

#include "config/configure.h"
#include "config/numbers.h"

namespace {

// Checks the number parser used on configuration text. One table is run through the 32-bit and the
// 64-bit reader: both skip leading blanks, accept one sign, read decimal digits up to the first
// other character, and stop at their type's limits instead of overflowing.
constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();

struct NumberCase {
    const char* text;
    std::int32_t as32;
    std::int64_t as64;
};

// "2147483648" is one above the 32-bit maximum, so it saturates there but is exact in 64 bits.
// Leading zeros do not count as size. The A0 literal is split because a hex escape would otherwise
// take the 5 as a further digit.
const NumberCase kNumbers[] = {
    {"", 0, 0},
    {"42", 42, 42},
    {" 42abc", 42, 42},
    {" \t\n\v\f\r7", 7, 7},
    {"-7", -7, -7},
    {"+7", 7, 7},
    {"0x1F", 0, 0},
    {"abc", 0, 0},
    {"-", 0, 0},
    {"- 5", 0, 0},
    {"--5", 0, 0},
    {"+-5", 0, 0},
    {"\xA0"
     "5",
     0, 0},  // no blank outside the C locale's six
    {"12 34", 12, 12},
    {"000000000000000000000000042", 42, 42},
    {"2147483647", kMax32, 2147483647},
    {"2147483648", kMax32, 2147483648},
    {"-2147483648", kMin32, -2147483648LL},
    {"-2147483649", kMin32, -2147483649LL},
    {"5000000000", kMax32, 5000000000},
    {"9223372036854775807", kMax32, kMax64},
    {"9223372036854775808", kMax32, kMax64},
    {"-9223372036854775808", kMin32, kMin64},
    {"-9223372036854775809", kMin32, kMin64},
    {"184467440737095516161844674407370955161", kMax32, kMax64},
    {"-184467440737095516161844674407370955161", kMin32, kMin64},
};

TEST(ParseLong, ReadsLeadingDecimalsAndSaturates) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(config::parseLong32(c.text), c.as32);
        // The 64-bit reader reports the absence of digits as an empty result, which value_or turns
        // into the table's 0.
        EXPECT_EQ(config::detail::leadingLong64(c.text).value_or(0), c.as64);
    }
}

// The view covers "123", but the next character in memory is 4. A reader that ran on to the
// terminator would give 1234567.
TEST(ParseLong, StopsAtTheEndOfTheViewNotAtATerminator) {
    const std::string_view text = std::string_view("1234567").substr(0, 3);
    EXPECT_EQ(config::parseLong32(text), 123);
    EXPECT_EQ(config::detail::leadingLong64(text), 123);
}

}  // namespace
