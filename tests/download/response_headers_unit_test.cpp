/*
 * Checks the functions that read raw response header text and the one that resolves a redirect.
 * The text may hold several responses in a row, from redirects and proxy sign-in, so some
 * functions pick the last response or drop the 407 ones before a value is read. locationTarget
 * gives the redirect's text and resolveRedirectTarget turns it into a full address against the one
 * probed. Header names are matched in any case and at the start of a line, and a missing value is
 * kept apart from an unusable one.
 */
#include "download/response_headers.h"

#include <gtest/gtest.h>

#include "download/redirect_target.h"

namespace {

struct SplitCase {
    std::string headers;
    std::vector<std::string> values;
};

class HeaderValues : public testing::TestWithParam<SplitCase> {};

// Later colons stay in the value, as in the time 10:00:00, and so does the space after the first.
// A last line without a carriage return runs to the end of the text.
TEST_P(HeaderValues, RunFromEachColonToTheNextCarriageReturn) {
    EXPECT_EQ(splitHeaderValues(GetParam().headers), GetParam().values);
}

// For count 2 this gives the status line, "H1: v1" and "H2: v2". The status line has no colon and
// so adds no value.
std::string manyHeaders(int count) {
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (int i = 1; i <= count; ++i)
        text += "H" + std::to_string(i) + ": v" + std::to_string(i) + "\r\n";
    return text;
}

// The leading space is what splitHeaderValues keeps from "H1: v1".
std::vector<std::string> valuesUpTo(int count) {
    std::vector<std::string> values;
    for (int i = 1; i <= count; ++i) values.push_back(" v" + std::to_string(i));
    return values;
}

// Two limits are fixed here: a value is cut to 49 characters, so 60 letters come back as 49, and
// at most 21 values are returned, so 25 headers lose the last four. Neither is an error. A colon
// with nothing after it still gives one empty value.
INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderValues,
    testing::Values(
        SplitCase{
            "HTTP/1.1 200 OK\r\nDate: Mon, 01 Jan 2024 10:00:00 GMT\r\nContent-Length: 12\r\n\r\n",
            {" Mon, 01 Jan 2024 10:00:00 GMT", " 12"}},
        SplitCase{"X:" + std::string(60, 'a') + "\r\nY:b", {std::string(49, 'a'), "b"}},
        SplitCase{manyHeaders(25), valuesUpTo(21)}, SplitCase{"no colon at all\r\n", {}},
        SplitCase{"A:", {""}}, SplitCase{"", {}}));

// Spaces around the address are trimmed and the end of the text ends it as a line break does. A
// blank value gives nullopt, not an empty address.
TEST(HeaderText, LocationIsFoundInAnyCaseAtTheStartOfALine) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"HTTP/1.1 302 Found\r\nLocation: http://b/x\r\nA: 1\r\n", "http://b/x"},
        {"Location: http://b/end", "http://b/end"},
        {"Location:http://b/x\r\n", "http://b/x"},
        {"HTTP/2 302\r\nlocation: /f.bin\r\n\r\n", "/f.bin"},
        {"LOCATION:   http://b/x  \r\n", "http://b/x"},
        // Another header whose name ends in "Location" is not a redirect.
        {"Content-Location: /other\r\n", std::nullopt},
        {"X-Note: see Location: http://evil/\r\n", std::nullopt},
        {"Location: \r\n", std::nullopt},
        {"Location:", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [headers, target] : cases) {
        EXPECT_EQ(locationTarget(headers), target) << headers;
    }
}

// In "bytes 0-0/2621440" the total after the slash wins over the Content-Length of 1, which counts
// only the part sent. nullopt means neither header is there; 0 means one is there but gives no
// usable number. Leading digits are enough, so "12abc" is 12. 2251799813685249 is 2^51 + 1 and
// becomes 0 although it fits in 64 bits.
TEST(HeaderText, ContentLengthPrefersTheRangeTotalWhateverTheCase) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"Content-Length: 1\r\nContent-Range: bytes 0-0/2621440\r\n", 2621440},
        {"content-length: 1\r\ncontent-range: bytes 0-0/2621440\r\n", 2621440},
        {"HTTP/2 200\r\ncontent-length: 5\r\n\r\n", 5},
        {"CONTENT-LENGTH: 500\r\n", 500},
        {"Content-Length:500", 500},
        {"Content-Length: 12abc\r\n", 12},
        {"Content-Length: abc\r\n", 0},
        {"Content-Length: -5\r\n", 0},
        {"Content-Length: 99999999999999999999\r\n", 0},
        {"Content-Length: 2251799813685249\r\n", 0},  // more segments than task numbers
        {"Content-Range: bytes */\r\n", 0},
        {"Content-Range: bytes 0-0\r\n", 0},
        // The slash of a later line does not make a total.
        {"Content-Range: bytes 0-0\r\nX-Path: /7\r\n", 0},
        {"X-Content-Length: 5\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\n\r\n", std::nullopt},
    };
    for (const auto& [headers, length] : cases) {
        EXPECT_EQ(contentLengthOf(headers), length) << headers;
    }
}

// 0 stands for no readable status: empty text, a code that is not a number, or a status line that
// does not begin its line. The reason phrase may be missing, as in HTTP/2.
TEST(HeaderText, TheFinalStatusIsThatOfTheLastResponse) {
    using response_headers::finalStatus;
    EXPECT_EQ(finalStatus("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nHTTP/1.1 403 Forbidden\r\n"),
              403);
    EXPECT_EQ(finalStatus("HTTP/2 206\r\ncontent-range: bytes 0-9/10\r\n\r\n"), 206);
    EXPECT_EQ(finalStatus("HTTP/1.0 200\r\n"), 200);
    EXPECT_EQ(finalStatus("X: HTTP/1.1 500\r\n"), 0);
    EXPECT_EQ(finalStatus("HTTP/1.1 abc\r\n"), 0);
    EXPECT_EQ(finalStatus(""), 0);
}

// A redirect's own answer often is a small HTML page: only the last answer's
// type tells what came.
TEST(HeaderText, TheFinalResponseIsTheLastOne) {
    using response_headers::finalResponse;
    const std::string redirect =
        "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\nLocation: /b\r\n\r\n";
    const std::string package = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    EXPECT_EQ(finalResponse(redirect + package), package);
    EXPECT_EQ(finalResponse(package), package);
    // Text without a status line has no earlier response to cut away and comes back whole.
    EXPECT_EQ(finalResponse("Content-Type: text/html\r\n"), "Content-Type: text/html\r\n");
    EXPECT_EQ(finalResponse(""), "");
}

// The type is compared without its parameters, surrounding spaces and case, but otherwise exactly,
// so "text/htmlx" does not pass for "text/html".
TEST(HeaderText, WebPagesAreKnownByTheirMediaType) {
    const struct {
        const char* type;
        bool page;
    } cases[] = {
        {"text/html", true},
        {"text/html; charset=utf-8", true},
        {" TEXT/HTML ;charset=ISO-8859-1", true},
        {"application/xhtml+xml", true},
        {"Application/XHTML+XML; charset=utf-8", true},
        {"application/octet-stream", false},
        {"application/x-msdownload", false},
        {"text/htmlx", false},
        {"text/plain", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(response_headers::isWebPageType(c.type), c.page) << c.type;
    }
}

// Signing in to a proxy passes its 407 answers on before the one asked for.
TEST(HeaderText, AProxysSignInAnswersAreDropped) {
    using response_headers::withoutProxySignInAnswers;
    const std::string signIn =
        "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 3134\r\n\r\n";
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\n";
    const std::string package = "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n";
    // A 407 block is removed wherever it stands and however often; other responses keep their
    // order, redirects included. If nothing but refusals came, the result is empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {signIn + package, package},
        {signIn + signIn + package, package},
        {redirect + signIn + package, redirect + package},
        {package, package},
        {signIn, ""},
        {"", ""},
    };
    for (const auto& [headers, kept] : cases) {
        EXPECT_EQ(withoutProxySignInAnswers(headers), kept) << headers;
    }
    // The refusals must be dropped before the length is read, or the 3134 bytes of the refusal
    // page could be taken for the package's 42.
    EXPECT_EQ(contentLengthOf(withoutProxySignInAnswers(signIn + package)), 42);
}

// A relative target replaces the last part of the probed path and drops its query: "f.bin" turns
// /dir/old.bin?x=1 into /dir/f.bin. "?v=2" keeps the path, and "//cdn.example/f.bin" takes over
// just the scheme. Schemes other than http and https, and addresses that do not parse, give
// nullopt.
TEST(RedirectTarget, ResolvesAgainstTheProbedAddressAndKeepsToTheWeb) {
    const std::string probed = "https://127.0.0.1:8443/dir/old.bin?x=1";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/f.bin", "https://127.0.0.1:8443/f.bin"},
        {"f.bin", "https://127.0.0.1:8443/dir/f.bin"},
        {"../f.bin", "https://127.0.0.1:8443/f.bin"},
        {"?v=2", "https://127.0.0.1:8443/dir/old.bin?v=2"},
        {"//cdn.example/f.bin", "https://cdn.example/f.bin"},
        {"http://other.example/f.bin", "http://other.example/f.bin"},
        {"file:///etc/hostname", std::nullopt},
        {"ftp://example/f.bin", std::nullopt},
        {"http://[bad", std::nullopt},
    };
    for (const auto& [location, target] : cases) {
        EXPECT_EQ(resolveRedirectTarget(probed, location), target) << location;
    }
    // The probed address must parse too, as there is nothing else to resolve "/f.bin" against.
    EXPECT_EQ(resolveRedirectTarget("not an address", "/f.bin"), std::nullopt);
}

}  // namespace
