/*
 * Covers how a download address is chosen and how failed CDN downloads are counted. Page fetching
 * and probing are replaced by lambdas and the registry by a database file in a temporary
 * directory, so results depend only on the values given here. The counter test runs in sequence on
 * one stored value, so its steps can't be reordered freely.
 */
#include "install/source_selection.h"

#include <gtest/gtest.h>

#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace {

using install::UninstallValues;

TEST(LandingPage, SuppliesTheAddressOfItsMarkerOnlyWhenItAnswers) {
    // Each failing case breaks one condition and leaves the others good. "no landing page" still
    // offers a valid marker, and "not a web address" still gets a probe result of 0, so the empty
    // result comes from the blank address and the scheme.
    struct Case {
        const char* name;
        std::string cnet, page;
        int probe;
        std::string expected;
    } cases[] = {
        {"address found", "https://l/p", "x data-dl-url='https://m/a.exe' y", 0, "https://m/a.exe"},
        {"first marker wins", "https://l/p",
         "data-dl-url='http://m/1.exe' data-dl-url='http://m/2.exe'", 0, "http://m/1.exe"},
        {"no landing page", "", "data-dl-url='https://m/a.exe'", 0, ""},
        {"empty value", "https://l/p", "data-dl-url=''", 0, ""},
        {"no closing quote", "https://l/p", "data-dl-url='https://m/a.exe", 0, ""},
        {"no marker", "https://l/p", "<html>nothing</html>", 0, ""},
        {"empty page", "https://l/p", "", 0, ""},
        {"probe fails", "https://l/p", "data-dl-url='https://m/a.exe'", 7, ""},
        {"not a web address", "https://l/p", "data-dl-url='file:///etc/passwd'", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> probed;
        const auto address = install::resolveLandingPageUrl(
            c.cnet, [&](const std::string&) { return c.page; },
            [&](const std::string& url) {
                probed.push_back(url);
                return c.probe;
            });
        EXPECT_EQ(address, c.expected);
        // Successful cases must probe exactly once, with the address they return. What failing
        // cases probe is left open.
        if (!c.expected.empty()) {
            EXPECT_EQ(probed, std::vector<std::string>{c.expected});
        }
    }
}

TEST(CheckRemotePath, PicksTheFirstServerAddressAndLogsTheChoice) {
    testsupport::LogLines log;
    // Both www hosts are acceptable, so this also fixes that list order decides.
    EXPECT_EQ(install::checkRemotePath({"https://cdn.q.com/a.exe", "https://www.q.com/a.exe",
                                        "https://www2.q.com/a.exe"},
                                       true),
              "https://www.q.com/a.exe");
    EXPECT_TRUE(log.has(" isForbidCDN: 1"));
    EXPECT_TRUE(log.has(" UrlUsed: https://www.q.com/a.exe"));
    // Hosts starting with "dl." and paths holding "cdn." are CDN addresses too.
    EXPECT_EQ(
        install::checkRemotePath({"https://dl.q.com/a.exe", "https://q.com/cdn.x/a.exe"}, false),
        "");
    // Passing false changes the logged flag, yet CDN addresses are still passed over.
    EXPECT_TRUE(log.has(" isForbidCDN: 0"));
    EXPECT_TRUE(log.has(" checkRemotePath fail: -1"));
}

TEST(CdnFailureCounter, CountsUpAndForbidsFromFour) {
    // Declared before values so that the directory outlives the registry using it.
    testsupport::TempDir dir;
    const UninstallValues values(platform::Registry(dir / "machine.db"), "Quornhaven Oskra");
    // A counter that was never written reads as not forbidden, and the first failure then stores
    // 1.
    EXPECT_FALSE(values.isCdnForbidden());
    ASSERT_TRUE(values.countCdnFailure());
    EXPECT_EQ(values.read("RequestTooMuchTimes"), "1");
    // Stored text before and after one more failure. Leading digits count, so "12abc" is 12 and
    // becomes 13; text without them and negative numbers restart at 1; the largest int stays put
    // instead of overflowing.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"3", "4"},  {"0", "1"},      {"-2", "1"},
        {"x7", "1"}, {"12abc", "13"}, {"2147483647", "2147483647"}};
    for (const auto& [before, after] : steps) {
        ASSERT_TRUE(values.write("RequestTooMuchTimes", before));
        ASSERT_TRUE(values.countCdnFailure());
        EXPECT_EQ(values.read("RequestTooMuchTimes"), after) << before;
    }
    // Tests both sides of the limit: 3 still allows the CDN, 4 forbids it.
    ASSERT_TRUE(values.write("RequestTooMuchTimes", "3"));
    EXPECT_FALSE(values.isCdnForbidden());
    ASSERT_TRUE(values.write("RequestTooMuchTimes", "4"));
    EXPECT_TRUE(values.isCdnForbidden());
    // The key is the product's own, below the uninstall key.
    const auto key = platform::Registry(dir / "machine.db")
                         .openKey(
                             "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                             "Quornhaven Oskra");
    // A second Registry on the same file must see the value, which shows that it was stored under
    // this exact path.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("RequestTooMuchTimes"), "4");
    // Values longer than the 260-byte buffer read as unreadable.
    ASSERT_TRUE(values.write("Long", std::string(260, '9')));
    // The write succeeds, so the limit applies on reading, and 260 characters are already too
    // many.
    EXPECT_EQ(values.read("Long"), std::nullopt);
}

}  // namespace
