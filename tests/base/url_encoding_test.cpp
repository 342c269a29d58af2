/*
 * Checks form encoding, where a space becomes "+" and bytes outside the unreserved set become "%"
 * with two uppercase hex digits, so the two-byte "ü" gives "%C3%BC".
 */
#include "base/url_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(FormEncode, KeepsUnreservedAndEscapesEverythingElse) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b&c", "a+b%26c"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"100%+", "100%25%2B"},
        {"Zürich", "Z%C3%BCrich"},
        {std::string("\0\n\xFF", 3), "%00%0A%FF"},
        {"/path?q#f", "%2Fpath%3Fq%23f"},
    };
    for (const auto& c : cases) EXPECT_EQ(base::formEncode(c.input), c.expected) << c.input;
}

}  // namespace
