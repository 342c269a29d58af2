/*
 * Checks the recognition and repair of ill-formed UTF-8, both in the base functions and in the
 * FuntionImpl conversions that must agree with them.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include "base/funtion_impl.h"

namespace {

TEST(Utf8, WellFormedTextPassesUnchanged) {
    for (const char* text : {"", "plain", "日本語", "Čeština", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(base::isValidUtf8(text)) << text;
        EXPECT_EQ(FuntionImpl::ToUtf8(text), text);
    }
}

// How many replacement characters appear depends on how far a sequence was still possible: E6 97
// is a correct start cut short and gives one, while C0 can never start a sequence, so C0 AF gives
// two. Literals such as "a\xFF" are split because a following b would be read as part of the hex
// escape.
TEST(Utf8, IllFormedSequencesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC0\xAF", r + r},                  // overlong "/"
        {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
        {"\xED\xA0\x80", r + r + r},          // surrogate half
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE6\x97", r},                      // truncated: one maximal subpart
        {"\xE6\x97"
         "x",
         r + "x"},
        {"\xF0\x9F\x98", r},
        {"\x80\x80", r + r},  // stray continuation bytes
        {"\xC3\xA9\xC3", "\xC3\xA9" + r},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(base::isValidUtf8(c.input));
        EXPECT_EQ(base::toValidUtf8(c.input), c.expected);
        EXPECT_EQ(FuntionImpl::ToAnsi(c.input), c.expected);
        EXPECT_EQ(FuntionImpl::ToWide(c.input), c.expected);
        // Repaired text must itself pass the check, so repairing twice changes nothing.
        EXPECT_TRUE(base::isValidUtf8(base::toValidUtf8(c.input)));
    }
}

}  // namespace
