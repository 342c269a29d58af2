#include "base/proxied_transfer.h"

#include <chrono>
#include <optional>

#include "base/network_cause.h"
#include "base/refused_issuer.h"
#include "base/url_parts.h"

namespace base {
namespace {

// Each round waits for the person at the screen; this bounds a prompt that
// keeps answering.
constexpr int kMaxSignInRounds = 10;

// Only a proxy that could not be reached makes the next one worth trying:
// its name unknown, its port closed, or (behind a firewall that drops) no
// connection before the time limit.
bool proxyUnreachable(CURLcode code, CURL* handle) {
    long connectStatus = 0;
    curl_off_t connected = 0;
    curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
    return code == CURLE_COULDNT_RESOLVE_PROXY ||
           (code == CURLE_COULDNT_CONNECT && connectStatus == 0) ||
           (code == CURLE_OPERATION_TIMEDOUT && connected == 0);
}

std::string proxyHost(const std::string& proxy) {
    const auto parts = urlParts(proxy);
    return parts ? parts->host + ":" + parts->port : proxy;
}

// The account to sign in with, by the schemes the proxy offered last.
void signInWith(CURL* handle, const std::string& host, const ProxySignIn& signIn,
                const std::optional<ProxyCredentials>& credentials) {
    curl_easy_setopt(handle, CURLOPT_PROXYAUTH, signIn.schemes(host));
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME,
                     credentials ? credentials->user.c_str() : nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD,
                     credentials ? credentials->password.c_str() : nullptr);
}

void noteOfferedSchemes(CURL* handle, const std::string& host, ProxySignIn& signIn) {
    long offered = 0;
    curl_easy_getinfo(handle, CURLINFO_PROXYAUTH_AVAIL, &offered);
    signIn.noteSchemes(host, static_cast<unsigned long>(offered));
}

CURLcode performWithinBudget(CURL* handle, const TransferBudgetReader& budget) {
    forgetRefusedIssuer();
    if (const auto left = budget.remaining()) {
        if (left->count() == 0) return CURLE_OPERATION_TIMEDOUT;
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left->count()));
    }
    return curl_easy_perform(handle);
}

// One proxy (or direct), signing in as often as the proxy asks and the person answers.
CURLcode performThrough(CURL* handle, const std::string& proxy, const ProxyServices& services,
                        const std::function<void()>& restart) {
    const bool throughProxy = !proxy.empty();
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
    // The resolver has applied no_proxy already; libcurl would read it again
    // and bypass a desktop's proxy the log names.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    if (!throughProxy) return performWithinBudget(handle, *services.budget);
    const std::string host = proxyHost(proxy);
    const bool ownCredentials = proxyCarriesAccount(proxy);
    std::optional<ProxyCredentials> tried =
        ownCredentials ? std::nullopt : services.signIn->known(host);
    if (ownCredentials) {
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, services.signIn->schemes(host));
    } else {
        signInWith(handle, host, *services.signIn, tried);
    }
    CURLcode code = performWithinBudget(handle, *services.budget);
    noteOfferedSchemes(handle, host, *services.signIn);
    for (int round = 0; round < kMaxSignInRounds && !ownCredentials &&
                        proxyAskedToSignIn(handle, throughProxy);
         ++round) {
        const auto started = std::chrono::steady_clock::now();
        const auto next = services.signIn->afterRefusal(host, tried);
        services.budget->extend(std::chrono::steady_clock::now() - started);
        if (!next) break;
        tried = next;
        signInWith(handle, host, *services.signIn, tried);
        if (restart) restart();
        code = performWithinBudget(handle, *services.budget);
        noteOfferedSchemes(handle, host, *services.signIn);
    }
    return code;
}

}  // namespace

CURLcode performProxied(CURL* handle, const std::string& address, const ProxyServices& services,
                        const std::function<void()>& restart) {
    const ProxyChoice choice = services.resolver->resolve(address);
    CURLcode code = CURLE_COULDNT_CONNECT;
    std::string used;
    for (std::size_t index = 0; index < choice.proxies.size(); ++index) {
        used = choice.proxies[index];
        if (index > 0 && restart) restart();
        code = performThrough(handle, used, services, restart);
        if (used.empty() || !proxyUnreachable(code, handle)) break;
    }
    const NetworkFailure failure = classifyTransfer(handle, code, !used.empty(), refusedIssuer());
    if (code == CURLE_OK || failure.cause == NetworkCause::ServerError) {
        services.resolver->worked(address, used);
        services.journal->noteUse(address, used, choice);
    }
    services.journal->noteFailure(address, failure);
    return code;
}

}  // namespace base
