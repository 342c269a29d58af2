// Why a request failed, in terms a person can act on.
#pragma once

#include <curl/curl.h>

#include <string>

namespace base {

enum class NetworkCause {
    None,
    ProxyRefused,          // the proxy refused or dropped the connection
    ProxySignIn,           // the proxy asks to sign in (407)
    NameNotFound,          // the server's (or proxy's) name was not found
    CertificateUntrusted,  // the server's certificate is not trusted
    ServerError,           // the server answered with an error status
    NoAnswer,              // no answer in time
    NoNetwork,             // no network at all
    WebPage,               // a web page came instead of the package (a sign-in page)
    ShortAnswer,           // the server sent less than it announced
};

struct NetworkFailure {
    NetworkCause cause = NetworkCause::None;
    long status = 0;     // ServerError: the HTTP status
    std::string issuer;  // CertificateUntrusted: who issued the refused certificate
};

// A plain-words English description for the log and event labels, e.g.
// "the server answered an error (503)".
std::string describeForLog(const NetworkFailure& failure);

// Whether the proxy of a finished transfer asked to sign in: a 407 to the
// tunnel's CONNECT or, through a proxy, to the request itself.
bool proxyAskedToSignIn(CURL* handle, bool throughProxy);

// The cause of a finished transfer on handle; None when it succeeded with a
// status below 400. throughProxy: the transfer went through a proxy.
NetworkFailure classifyTransfer(CURL* handle, CURLcode code, bool throughProxy,
                                const std::string& refusedIssuer);

}  // namespace base
