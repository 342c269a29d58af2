// The proxies the client tests stand behind: squid in each sign-in mode, a
// proxy that never answers and a port where nothing listens, checked with
// plain libcurl so that a fault shows here and not as a client bug.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/dead_ends.h"
#include "support/loopback_server.h"
#include "support/squid_proxy.h"

namespace {

using testing::Contains;
using testsupport::SquidProxy;
using Mode = SquidProxy::Mode;

struct Outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    // The proxy's answer to CONNECT, kept apart from status: when the tunnel is refused, this
    // holds 403 or 407 and status stays 0.
    long connectCode = 0;
    std::string body;
};

struct Request {
    Request(std::string url, std::string proxy) : url(std::move(url)), proxy(std::move(proxy)) {}
    std::string url;
    std::string proxy;  // "" goes direct, whatever the environment says
    std::string user;   // none when empty
    std::string password;
    bool tunnel = false;
    // A long because curl_easy_setopt is variadic and reads this option as a long; an int would
    // not be converted.
    long timeoutMs = 10000;
};

std::size_t keep(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    // libcurl takes a count other than the one it passed in as a failed write and aborts the
    // transfer.
    return size * count;
}

// One transfer on its own handle, so its connection is closed on return.
Outcome fetch(const Request& request) {
    Outcome outcome;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    // With several schemes allowed, libcurl first sends the request without the account and picks
    // a scheme from the 407 answer. One fetch can therefore leave several lines in squid's log.
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    // Without an account libcurl cannot answer the 407, which then is the final result the "Asks"
    // cases expect.
    if (!request.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.password.c_str());
    }
    // Forces CONNECT even for an http address, so tunnels can be tested against an origin without
    // TLS.
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, request.tunnel ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &outcome.body);
    outcome.code = curl_easy_perform(curl);
    // Read even when the transfer failed, since a refused tunnel is an expected result and its
    // code is needed. It must happen before the handle is freed.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &outcome.connectCode);
    // squid logs a tunnel when it ends, so closing the connection here is what lets the TCP_TUNNEL
    // line appear.
    curl_easy_cleanup(curl);
    return outcome;
}

// The server behind the proxy.
struct Origin {
    testsupport::LoopbackServer server;
    // Kept for the tests to assert on, because a constructor cannot use ASSERT_TRUE, which returns
    // from the function with a void return statement.
    bool started = false;
    Origin() {
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        started = server.start();
    }
    int port() const { return server.port(); }
};

enum class Credentials { None, Right, WrongPassword };

struct ProxyCase {
    const char* name;
    Mode mode;
    Credentials credentials;
    bool tunnel;
    bool onlyTlsPort;    // CONNECT allowed to 443 only, as squid's own default
    long connectCode;    // squid's answer to CONNECT; 0 without a tunnel
    long status;         // the answer the client ends with; 0 when its tunnel was refused
    const char* logged;  // the access log line after its method and URL
};

// A refused tunnel has a connectCode of 403 or 407 and a status of 0; a refused plain request has
// its 407 in status. A wrong password is still logged with the account's name, a request without
// an account with "-". The first rows of the table need no sign-in, so they show forwarding by
// itself.
const ProxyCase kProxyCases[] = {
    {"OpenForwards", Mode::Open, Credentials::None, false, false, 0, 200, "200 TCP_MISS -"},
    {"OpenTunnelsToAnyPort", Mode::Open, Credentials::None, true, false, 200, 200,
     "200 TCP_TUNNEL -"},
    {"OpenTunnelsToTlsPortOnly", Mode::Open, Credentials::None, true, true, 403, 0,
     "403 TCP_DENIED -"},
    {"BasicAsks", Mode::Basic, Credentials::None, false, false, 0, 407, "407 TCP_DENIED -"},
    {"BasicSignsIn", Mode::Basic, Credentials::Right, false, false, 0, 200, "200 TCP_MISS tester"},
    {"BasicSignsInForTunnel", Mode::Basic, Credentials::Right, true, false, 200, 200,
     "200 TCP_TUNNEL tester"},
    {"BasicRefusesWrongPassword", Mode::Basic, Credentials::WrongPassword, false, false, 0, 407,
     "407 TCP_DENIED tester"},
    {"DigestAsks", Mode::Digest, Credentials::None, false, false, 0, 407, "407 TCP_DENIED -"},
    {"DigestSignsIn", Mode::Digest, Credentials::Right, false, false, 0, 200,
     "200 TCP_MISS tester"},
    {"DigestRefusesWrongPassword", Mode::Digest, Credentials::WrongPassword, false, false, 0, 407,
     "407 TCP_DENIED tester"},
    {"NtlmAsks", Mode::Ntlm, Credentials::None, false, false, 0, 407, "407 TCP_DENIED -"},
    // squid's test helper takes any account; the name it logs is garbled.
    {"NtlmSignsIn", Mode::Ntlm, Credentials::Right, false, false, 0, 200, "200 TCP_MISS"},
    {"NtlmSignsInForTunnel", Mode::Ntlm, Credentials::Right, true, false, 200, 200,
     "200 TCP_TUNNEL"},
    {"RefuseAllAsksForTunnel", Mode::RefuseAll, Credentials::None, true, false, 407, 0,
     "407 TCP_DENIED -"},
    {"RefuseAllRefusesTunnel", Mode::RefuseAll, Credentials::Right, true, false, 407, 0,
     "407 TCP_DENIED tester"},
    {"RefuseAllRefuses", Mode::RefuseAll, Credentials::Right, false, false, 0, 407,
     "407 TCP_DENIED tester"},
};

class SquidProxyModes : public testing::TestWithParam<ProxyCase> {};

TEST_P(SquidProxyModes, AnswerAsConfigured) {
    const ProxyCase& c = GetParam();
    // An empty list leaves CONNECT open to every port. With 443 alone the origin's port is not
    // allowed, which gives the 403.
    SquidProxy squid(c.mode, c.onlyTlsPort ? std::vector<int>{443} : std::vector<int>{});
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    ASSERT_TRUE(origin.started);

    Request request(SquidProxy::proxiedUrl(origin.port(), "/hello"), squid.address());
    request.tunnel = c.tunnel;
    if (c.credentials != Credentials::None) {
        request.user = squid.user();
        // Adding a letter makes a password that is sure to differ from the right one, whatever
        // that is.
        request.password =
            c.credentials == Credentials::Right ? squid.password() : squid.password() + "x";
    }
    const Outcome outcome = fetch(request);

    EXPECT_EQ(outcome.connectCode, c.connectCode);
    EXPECT_EQ(outcome.status, c.status);
    // The curl code is checked for successes only: a forwarded 407 is a completed transfer to
    // libcurl, while a refused tunnel is an error.
    if (c.status == 200) {
        EXPECT_EQ(outcome.code, CURLE_OK);
        EXPECT_EQ(outcome.body, "hello");
    }
    // CONNECT names just host and port, so its log line has no scheme or path, while a GET is
    // logged with its full URL. A signed-in tunnel reads "CONNECT host:port 200 TCP_TUNNEL
    // tester".
    const std::string line = c.tunnel ? "CONNECT " + std::string(SquidProxy::kHost) + ":" +
                                            std::to_string(origin.port()) + " " + c.logged
                                      : "GET " + request.url + " " + c.logged;
    // One matching line among others is enough, as sign-in leaves its 407 lines too. Matching the
    // start lets the NTLM rows stop before the garbled name.
    EXPECT_THAT(squid.awaitAccessLog(line), Contains(testing::StartsWith(line)));
}

INSTANTIATE_TEST_SUITE_P(Table, SquidProxyModes, testing::ValuesIn(kProxyCases),
                         [](const testing::TestParamInfo<ProxyCase>& info) {
                             return std::string(info.param.name);
                         });

// The client tests rest on this: since the name cannot be resolved directly, a page fetched by it
// must have come through squid.
TEST(SquidProxy, ItsHostIsUnknownOutsideIt) {
    SquidProxy squid;
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    ASSERT_TRUE(origin.started);
    const std::string url = SquidProxy::proxiedUrl(origin.port(), "/hello");

    EXPECT_EQ(fetch(Request(url, "")).code, CURLE_COULDNT_RESOLVE_HOST);
    EXPECT_EQ(fetch(Request(url, squid.address())).body, "hello");
}

TEST(SquidProxy, ReportsAServerThatIsNotThere) {
    SquidProxy squid;
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    testsupport::ClosedPort closed;
    const std::string url = SquidProxy::proxiedUrl(closed.port(), "/hello");

    // squid answers for the missing server itself, so to libcurl this is an ordinary response and
    // the status is what tells.
    EXPECT_EQ(fetch(Request(url, squid.address())).status, 503);
    EXPECT_THAT(squid.awaitAccessLog("GET " + url + " 503"),
                Contains(testing::StartsWith("GET " + url + " 503")));
}

TEST(DeadEnds, SilentProxyHoldsTheClientUntilItGivesUp) {
    testsupport::SilentProxy silent;
    // Port 9 is not contacted; the request goes to the proxy and stays there.
    Request request("http://127.0.0.1:9/hello", silent.address());
    // Must be shorter than the silent proxy's lifetime, or the proxy would hang up first and the
    // result would be CURLE_GOT_NOTHING, as in the next test.
    request.timeoutMs = 300;

    EXPECT_EQ(fetch(request).code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(silent.connections(), 1);
}

TEST(DeadEnds, SilentProxyLetsGoAtTheEndOfItsLifetime) {
    testsupport::SilentProxy silent(std::chrono::seconds(1));
    // The proxy's one second ends well before the request's default limit of 10000 ms, so the
    // closed connection and not a timeout ends the transfer.
    const Outcome outcome = fetch(Request("http://127.0.0.1:9/hello", silent.address()));

    EXPECT_EQ(outcome.code, CURLE_GOT_NOTHING);
}

// The closed port serves once as the proxy and once as the destination. Both give the same curl
// code, so that code alone does not tell which of the two refused.
TEST(DeadEnds, ClosedPortRefusesAtOnce) {
    testsupport::ClosedPort closed;

    EXPECT_EQ(fetch(Request("http://127.0.0.1:9/hello", closed.address())).code,
              CURLE_COULDNT_CONNECT);
    EXPECT_EQ(fetch(Request(closed.address() + "/hello", "")).code, CURLE_COULDNT_CONNECT);
}

}  // namespace
