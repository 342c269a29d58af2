/*
 * Checks how the proxy for a scheme and host is picked from environment variables, and how a
 * no_proxy list exempts hosts. The variables come from a map wrapped as a fake environment, so the
 * real one plays no part. The result has three outcomes: no value when the environment has no say,
 * an empty proxy for a direct connection, and a proxy address. The table covers the choice, and
 * the last test covers list matching by itself.
 */
#include "base/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/fake_environment.h"

namespace {

using Variables = std::map<std::string, std::string>;

struct EnvironmentCase {
    // Becomes the end of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    Variables variables;
    const char* scheme;
    const char* host;
    // nullptr: the environment has no say.
    const char* proxy;
    // The variable reported as having decided. It is "environment" when proxy variables are set
    // but none serves this scheme, and it is not compared when proxy is null.
    const char* variable;
};

class ProxyFromEnvironment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(ProxyFromEnvironment, FollowsLibcurlsSpellings) {
    const EnvironmentCase& c = GetParam();
    const auto chosen = base::proxyFromEnvironment(c.scheme, c.host, testsupport::fakeEnvironment(c.variables));
    if (c.proxy == nullptr) {
        // The message is evaluated only when the check fails, which is when there is a value to
        // read.
        EXPECT_FALSE(chosen) << chosen->proxy;
        return;
    }
    // Stops the test here, as the next lines would read an empty optional.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->proxy, c.proxy);
    EXPECT_EQ(chosen->variable, c.variable);
}

// In NoProxyExempts the list "localhost, .example" is split, its second entry matches the end of
// downloads.a.example, and the result is direct although https_proxy is set.
// HttpProxyIsNotForHttps also gives direct, not "no say", because some proxy variable is set. A
// value of blanks counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyFromEnvironment,
    testing::Values(
        EnvironmentCase{"NothingSet", {}, "https", "a.example", nullptr, ""},
        EnvironmentCase{"OnlyNoProxyExempts", {{"no_proxy", "a.example"}}, "https", "a.example", "",
                        "no_proxy"},
        EnvironmentCase{"OnlyNoProxyOfAnotherHost", {{"no_proxy", "b.example"}}, "https",
                        "a.example", nullptr, ""},
        EnvironmentCase{"EmptyVariablesCountAsUnset", {{"http_proxy", " "}}, "http", "a.example",
                        nullptr, ""},
        EnvironmentCase{"HttpLowerCase", {{"http_proxy", "http://p:1"}}, "http", "a.example",
                        "http://p:1", "http_proxy"},
        // libcurl never reads HTTP_PROXY; the environment still decides: direct.
        EnvironmentCase{"HttpUpperCaseIsNotRead", {{"HTTP_PROXY", "http://p:1"}}, "http",
                        "a.example", "", "environment"},
        EnvironmentCase{"HttpsUpperCase", {{"HTTPS_PROXY", "http://p:2"}}, "https", "a.example",
                        "http://p:2", "HTTPS_PROXY"},
        EnvironmentCase{"HttpsLowerCaseFirst",
                        {{"HTTPS_PROXY", "http://p:2"}, {"https_proxy", "http://p:3"}}, "https",
                        "a.example", "http://p:3", "https_proxy"},
        EnvironmentCase{"HttpProxyIsNotForHttps", {{"http_proxy", "http://p:1"}}, "https",
                        "a.example", "", "environment"},
        EnvironmentCase{"AllProxyCoversEveryScheme", {{"ALL_PROXY", "socks5://p:4"}}, "https",
                        "a.example", "socks5://p:4", "ALL_PROXY"},
        EnvironmentCase{"SchemeBeforeAll",
                        {{"all_proxy", "http://p:4"}, {"http_proxy", "http://p:1"}}, "http",
                        "a.example", "http://p:1", "http_proxy"},
        EnvironmentCase{"NoProxyExempts",
                        {{"https_proxy", "http://p:3"}, {"no_proxy", "localhost, .example"}},
                        "https", "downloads.a.example", "", "no_proxy"},
        EnvironmentCase{"UpperNoProxyExempts",
                        {{"https_proxy", "http://p:3"}, {"NO_PROXY", "a.example"}}, "https",
                        "a.example", "", "NO_PROXY"},
        EnvironmentCase{"NoProxyOfAnotherDomain",
                        {{"https_proxy", "http://p:3"}, {"no_proxy", "b.example"}}, "https",
                        "a.example", "http://p:3", "https_proxy"}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry matches the whole host or a tail that starts at a dot: example.com covers
// cdn.example.com but not badexample.com, nor example.com.evil, where it stands at the front.
// Letter case and a leading dot make no difference, the brackets of an IPv6 host are ignored, and
// a list of bare commas exempts nothing.
TEST(NoProxyList, MatchesNamesAndDomainsOnly) {
    const struct {
        const char* list;
        const char* host;
        bool exempt;
    } cases[] = {
        {"*", "anything.example", true},
        {"example.com", "example.com", true},
        {"example.com", "cdn.example.com", true},
        {".example.com", "cdn.example.com", true},
        {"example.com", "badexample.com", false},
        {"example.com", "example.com.evil", false},
        {"EXAMPLE.com", "Cdn.Example.COM", true},
        {"a.test,b.test", "b.test", true},
        {"a.test b.test", "b.test", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"::1", "[::1]", true},
        {"", "example.com", false},
        {",,", "example.com", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::exemptedByNoProxy(c.list, c.host), c.exempt) << c.list << " / " << c.host;
    }
}

}  // namespace
