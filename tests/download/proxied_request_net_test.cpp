// The program's requests behind real proxies: which proxy the environment
// chooses, signing in, and the cause a failure is given.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/network_cause.h"
#include "download/download_task_manager.h"
#include "download/libcurl_tool.h"
#include "support/dead_ends.h"
#include "support/loopback_server.h"
#include "support/fake_environment.h"
#include "support/proxy_services.h"
#include "support/scripted_prompt.h"
#include "support/squid_proxy.h"

namespace {

using namespace std::chrono_literals;
using base::NetworkCause;
using testsupport::SquidProxy;
using Mode = SquidProxy::Mode;

constexpr const char* kBody = "behind the proxy";

// The server only the proxy can reach by name.
struct Origin {
    testsupport::LoopbackServer server;
    int port = 0;
    Origin() {
        server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBody, "text/plain");
        });
        server.start();
        port = server.port();
    }
    // Tests that expect the page and tests that expect a failed lookup share this address: its
    // host name resolves in squid and not on the client's side.
    std::string proxied() const { return SquidProxy::proxiedUrl(port, "/page"); }
};

// None still lets the prompt be asked; the question then goes unanswered, which the program takes
// as a cancelled sign-in.
enum class Answer { None, Right, WrongThenRight };

struct ProxyCase {
    const char* name;
    Mode mode;
    // The proxy variable and whether the proxy address carries the account.
    const char* variable;
    bool credentialsInAddress;
    Answer answer;
    bool tunnel;  // an https address: CONNECT
    // What the request ends with: the origin's page, or else the cause.
    bool fetched;
    NetworkCause cause;
    // How often the prompt was asked, whether or not it answered: a wrong account followed by the
    // right one makes 2, an account in the proxy address makes 0.
    std::size_t questions;
};

class ThroughSquid : public testing::TestWithParam<ProxyCase> {};

TEST_P(ThroughSquid, EndsWithTheBytesOrTheCause) {
    const ProxyCase& c = GetParam();
    SquidProxy squid(c.mode);
    // A squid that could not be started skips the test instead of failing it, so this check must
    // come before its address or account is used.
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    std::string proxy = squid.address();
    if (c.credentialsInAddress)
        proxy = "http://" + squid.user() + ":" + squid.password() + "@" + proxy.substr(7);
    const base::ProxyCredentials right{squid.user(), squid.password()};
    const base::ProxyCredentials wrong{squid.user(), "not-" + squid.password()};
    // Answers are given in this order, one for each question. It stays empty for Answer::None.
    std::vector<std::optional<base::ProxyCredentials>> script;
    if (c.answer == Answer::Right) script = {right};
    if (c.answer == Answer::WrongThenRight) script = {wrong, right};
    testsupport::ScriptedPrompt prompt(script);

    DownloadLimits limits;
    limits.requestTimeout = 10s;
    limits.proxies = testsupport::proxyServicesFor(testsupport::fakeEnvironment({{c.variable, proxy}}));
    // Must be set before the request, which asks for the account in the middle of the transfer
    // when the proxy answers 407.
    limits.proxies.signIn->setPrompt(&prompt);
    CLibcurlTool tool(limits);
    std::string address = origin.proxied();
    if (c.tunnel) address.replace(0, 4, "https");
    std::string page;
    const CURLcode code = tool.fetchPage(address, page);

    // A proxy's own answer is a transfer that worked, but never the page.
    EXPECT_EQ(page == kBody, c.fetched) << curl_easy_strerror(code) << ": " << page.substr(0, 80);
    // Read through the test's own limits, so the tool must write to this same journal and not to a
    // copy. A 407 that a later sign-in overcomes must leave the cause at None.
    EXPECT_EQ(limits.proxies.journal->lastFailure().cause, c.cause)
        << base::describeForLog(limits.proxies.journal->lastFailure());
    EXPECT_EQ(prompt.asked().size(), c.questions);
    // EXPECT_EQ does not stop the test, so the size is checked again before the second entry is
    // read.
    if (c.answer == Answer::WrongThenRight && prompt.asked().size() == 2) {
        EXPECT_EQ(prompt.asked()[1].second, base::SignInRequest::AfterRefusal);
    }
    if (c.fetched) {
        // Besides the page, squid's own log must show the request, which ties the success to the
        // proxy.
        const auto log = squid.awaitAccessLog(origin.proxied());
        EXPECT_FALSE(log.empty());
    }
}

// The name of each case becomes part of a GoogleTest test name, so it must be unique and made of
// letters, digits or underscores. A fetched page goes with NetworkCause::None; the rows that fetch
// nothing name the cause the journal must hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThroughSquid,
    testing::Values(
        ProxyCase{"OpenLowerCase", Mode::Open, "http_proxy", false, Answer::None, false, true,
                  NetworkCause::None, 0},
        ProxyCase{"OpenAllProxy", Mode::Open, "ALL_PROXY", false, Answer::None, false, true,
                  NetworkCause::None, 0},
        // libcurl's rule: no HTTP_PROXY for http; direct, and only squid knows the name.
        ProxyCase{"UpperCaseHttpIsIgnored", Mode::Open, "HTTP_PROXY", false, Answer::None, false,
                  false, NetworkCause::NameNotFound, 0},
        ProxyCase{"BasicWithoutAnswer", Mode::Basic, "http_proxy", false, Answer::None, false,
                  false, NetworkCause::ProxySignIn, 1},
        ProxyCase{"BasicSignedIn", Mode::Basic, "http_proxy", false, Answer::Right, false, true,
                  NetworkCause::None, 1},
        ProxyCase{"BasicWrongThenRight", Mode::Basic, "http_proxy", false, Answer::WrongThenRight,
                  false, true, NetworkCause::None, 2},
        ProxyCase{"BasicAccountInTheAddress", Mode::Basic, "http_proxy", true, Answer::None, false,
                  true, NetworkCause::None, 0},
        ProxyCase{"DigestSignedIn", Mode::Digest, "http_proxy", false, Answer::Right, false, true,
                  NetworkCause::None, 1},
        ProxyCase{"DigestAccountInTheAddress", Mode::Digest, "http_proxy", true, Answer::None,
                  false, true, NetworkCause::None, 0},
        ProxyCase{"NtlmSignedIn", Mode::Ntlm, "http_proxy", false, Answer::Right, false, true,
                  NetworkCause::None, 1},
        ProxyCase{"NtlmAccountInTheAddress", Mode::Ntlm, "http_proxy", true, Answer::None, false,
                  true, NetworkCause::None, 0},
        // The person cancels the one question.
        ProxyCase{"TunnelRefusedWithSignIn", Mode::RefuseAll, "https_proxy", false, Answer::None,
                  true, false, NetworkCause::ProxySignIn, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure is the proof: squid would have resolved the name and delivered the page, so
// NameNotFound shows that no_proxy made the request go direct.
TEST(ProxiedRequest, NoProxyNamesGoDirect) {
    SquidProxy squid(Mode::Open);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    DownloadLimits limits;
    limits.proxies = testsupport::proxyServicesFor(testsupport::fakeEnvironment(
        {{"http_proxy", squid.address()}, {"no_proxy", SquidProxy::kHost}}));
    CLibcurlTool tool(limits);
    std::string page;
    EXPECT_NE(tool.fetchPage(origin.proxied(), page), CURLE_OK);
    EXPECT_EQ(limits.proxies.journal->lastFailure().cause, NetworkCause::NameNotFound);
}

// A port that refuses the connection and a proxy that accepts it and stays silent must be told
// apart, as the person has to act differently on each.
TEST(ProxiedRequest, DeadProxiesNameTheirCause) {
    testsupport::ClosedPort closed;
    testsupport::SilentProxy silent;
    const struct {
        std::string proxy;
        NetworkCause cause;
    } cases[] = {{closed.address(), NetworkCause::ProxyRefused},
                 {silent.address(), NetworkCause::NoAnswer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proxy);
        DownloadLimits limits;
        // Bounds the wait on the silent proxy, which ends only by this time limit; the closed port
        // fails long before it.
        limits.requestTimeout = 1500ms;
        limits.proxies =
            testsupport::proxyServicesFor(testsupport::fakeEnvironment({{"http_proxy", c.proxy}}));
        CLibcurlTool tool(limits);
        std::string page;
        // With an HTTP proxy the host name is sent to the proxy and not looked up here, so this
        // made-up name cannot cause the failure itself.
        EXPECT_NE(tool.fetchPage("http://services.example/page", page), CURLE_OK);
        EXPECT_EQ(limits.proxies.journal->lastFailure().cause, c.cause);
    }
}

// Once the proxy has named its scheme, later requests sign in at once: one
// refusal for the run, not one per request.
TEST(ProxiedRequest, ABasicProxyRefusesOnlyTheFirstRequest) {
    SquidProxy squid(Mode::Basic);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    testsupport::ScriptedPrompt prompt({base::ProxyCredentials{squid.user(), squid.password()}});
    DownloadLimits limits;
    limits.proxies =
        testsupport::proxyServicesFor(testsupport::fakeEnvironment({{"http_proxy", squid.address()}}));
    limits.proxies.signIn->setPrompt(&prompt);
    constexpr int kRequests = 3;
    for (int i = 0; i < kRequests; ++i) {
        // A new tool for each request: what was learnt about the proxy and the account has to live
        // in the shared limits.proxies, not in the tool.
        CLibcurlTool tool(limits);
        std::string page;
        EXPECT_EQ(tool.fetchPage(origin.proxied(), page), CURLE_OK);
        EXPECT_EQ(page, kBody);
    }
    const auto log = squid.accessLog();
    // The spaces around 407 match the status field of a log line and keep a port or path that
    // contains those digits from counting.
    const auto refused = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.find(" 407 ") != std::string::npos;
    });
    // The first request is refused once and repeated with the account; the second and third must
    // carry it from the start.
    EXPECT_EQ(refused, 1) << testing::PrintToString(log);
    EXPECT_EQ(prompt.asked().size(), 1u);
}

// Signing in sends the proxy's 407 answers before the one asked for; the
// package's length is the last answer's.
TEST(ProxiedRequest, TheProbeReadsThePackagesLengthNotTheSignInAnswers) {
    // The schemes differ in their round trips: NTLM needs a further 407 with the proxy's
    // challenge, so more than one refusal can precede the answer.
    for (const Mode mode : {Mode::Basic, Mode::Digest, Mode::Ntlm}) {
        SquidProxy squid(mode);
        // GTEST_SKIP returns from the whole test, so the modes after this one are not tried
        // either.
        if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
        Origin origin;
        testsupport::ScriptedPrompt prompt({base::ProxyCredentials{squid.user(), squid.password()}});
        DownloadEnvironment environment;
        environment.report = [](const UsageEvent&) {};
        environment.limits.proxies =
            testsupport::proxyServicesFor(testsupport::fakeEnvironment({{"http_proxy", squid.address()}}));
        environment.limits.proxies.signIn->setPrompt(&prompt);
        CDownloadTaskManager manager(origin.proxied(), "/tmp/unused.bin", "/nonexistent/unused.xml",
                                     environment);
        // Starts at a value that is not CURLE_OK, so the check below passes only if
        // getContentLength has set it.
        int code = -1;
        // The body has 16 characters. A larger number here would most likely be the length of
        // squid's refusal page.
        EXPECT_EQ(manager.getContentLength(code), static_cast<std::int64_t>(std::strlen(kBody)))
            << static_cast<int>(mode);
        EXPECT_EQ(code, CURLE_OK);
    }
}

TEST(ProxiedRequest, AListIsTriedInOrderPastProxiesThatCannotBeReached) {
    SquidProxy squid(Mode::Open);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    Origin origin;
    testsupport::ClosedPort closed;
    DownloadLimits limits;
    // The first entry refuses the connection, the second works, and the last must not be reached.
    limits.proxies = testsupport::fixedProxyServices({closed.address(), squid.address(), ""});
    // The cast is unchecked and valid only because fixedProxyServices supplied the resolver; with
    // services from proxyServicesFor it could be undefined behaviour.
    auto& resolver = static_cast<testsupport::FixedResolver&>(*limits.proxies.resolver);
    CLibcurlTool tool(limits);
    std::string page;
    EXPECT_EQ(tool.fetchPage(origin.proxied(), page), CURLE_OK);
    EXPECT_EQ(page, kBody);
    // Only the proxy that carried the request counts as used; the refused one before it must not
    // be listed.
    EXPECT_EQ(resolver.used(), std::vector<std::string>{squid.address()});
}

}  // namespace
