/*
 * Passes complete discovery file texts to originFromDiscoveryFile and checks that each yields
 * exactly the expected origin or none. The table at the end supplies the cases and one
 * parameterized test body judges them, so a new rule needs just another row. Accepted rows show
 * what is trimmed, namely surrounding white space and a single closing slash, while letter case
 * and an explicit port stay as written.
 */
#include "weblog/service_origin.h"

#include <gtest/gtest.h>

namespace {

struct DiscoveryCase {
    const char* text;
    const char* origin;  // null: the file is refused
};

// Names the case in test listings by its text.
void PrintTo(const DiscoveryCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.text));
}

class DiscoveryFile : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryFile, NamesAnOriginOnlyWhenItHoldsNothingElse) {
    const auto result = weblog::originFromDiscoveryFile(GetParam().text);
    if (GetParam().origin == nullptr) {
        EXPECT_FALSE(result) << "accepted as " << result.value_or("");
    } else {
        // Stops here when there is no origin, since the next line dereferences the result.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, GetParam().origin);
    }
}

// Several rows sit at a limit: port 65535 passes while 0 and 65536 fail, and 0000080 fails
// although its value would be 80. Bracketed addresses need a closing bracket, some content and no
// zone suffix. Two origins on separate lines are refused rather than the first being picked.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryFile,
    ::testing::Values(
        DiscoveryCase{"https://log.example.com", "https://log.example.com"},
        DiscoveryCase{"https://log.example.com\r\n", "https://log.example.com"},
        DiscoveryCase{" \thttp://10.0.0.7:8080/\n", "http://10.0.0.7:8080"},
        DiscoveryCase{"HTTPS://Log-1.Example.com:443", "HTTPS://Log-1.Example.com:443"},
        DiscoveryCase{"http://[::1]:65535", "http://[::1]:65535"},
        DiscoveryCase{"http://[2001:db8::7]/", "http://[2001:db8::7]"}, DiscoveryCase{"", nullptr},
        DiscoveryCase{"\n", nullptr}, DiscoveryCase{"no letters", nullptr},
        DiscoveryCase{"http://evil/path?x", nullptr},
        DiscoveryCase{"see http://a.example.com", nullptr},
        DiscoveryCase{"ftp://files.example.com", nullptr},
        DiscoveryCase{"file:///etc/passwd", nullptr}, DiscoveryCase{"http://", nullptr},
        DiscoveryCase{"http:///", nullptr}, DiscoveryCase{"http://a.example.com//", nullptr},
        DiscoveryCase{"http://user@a.example.com", nullptr},
        DiscoveryCase{"http://a.example.com:0", nullptr},
        DiscoveryCase{"http://a.example.com:65536", nullptr},
        DiscoveryCase{"http://a.example.com:", nullptr},
        DiscoveryCase{"http://a.example.com:80x", nullptr},
        DiscoveryCase{"http://a.example.com:0000080", nullptr}, DiscoveryCase{"http://[]", nullptr},
        DiscoveryCase{"http://[::1", nullptr}, DiscoveryCase{"http://[fe80::1%25eth0]", nullptr},
        DiscoveryCase{"https://a.example.com\nhttps://b.example.com", nullptr},
        DiscoveryCase{"https://a.example.com#x", nullptr},
        DiscoveryCase{"http://a b.example.com", nullptr}));

}  // namespace
