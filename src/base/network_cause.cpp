/*
 * Turns the state of a finished curl transfer into one cause and puts that cause into words for
 * the log. Classification goes from the most specific evidence to the least: a proxy's sign-in
 * request, a refused tunnel, an HTTP error status, and only then curl's own result code. The
 * handle must still hold the transfer's results, since the statuses are read from it and not
 * passed in.
 */
#include "base/network_cause.h"

#include <cerrno>

namespace base {
namespace {

constexpr long kProxySignInStatus = 407;
constexpr long kFirstErrorStatus = 400;

// The value stays 0 when curl has nothing to report, which is below every status tested here.
long info(CURL* handle, CURLINFO what) {
    long value = 0;
    curl_easy_getinfo(handle, what, &value);
    return value;
}

bool unreachable(long osError) {
    return osError == ENETUNREACH || osError == ENETDOWN || osError == EHOSTUNREACH;
}

}  // namespace

bool proxyAskedToSignIn(CURL* handle, bool throughProxy) {
    // A 407 that arrives without a proxy is left to count as an ordinary error status of the
    // server.
    return throughProxy && (info(handle, CURLINFO_HTTP_CONNECTCODE) == kProxySignInStatus ||
                            info(handle, CURLINFO_RESPONSE_CODE) == kProxySignInStatus);
}

std::string describeForLog(const NetworkFailure& failure) {
    switch (failure.cause) {
        case NetworkCause::None:
            return "";
        case NetworkCause::ProxyRefused:
            return "the proxy refused the connection";
        case NetworkCause::ProxySignIn:
            return "the proxy asks to sign in";
        case NetworkCause::NameNotFound:
            return "the server's name was not found";
        case NetworkCause::CertificateUntrusted:
            return "the server's certificate is not trusted (issued by " +
                   (failure.issuer.empty() ? std::string("an unknown issuer") : failure.issuer) +
                   ")";
        case NetworkCause::ServerError:
            return "the server answered an error (" + std::to_string(failure.status) + ")";
        case NetworkCause::NoAnswer:
            return "no answer in time";
        case NetworkCause::NoNetwork:
            return "no network at all";
        case NetworkCause::WebPage:
            return "a web page came instead of the package";
        case NetworkCause::ShortAnswer:
            return "the server sent less than it announced";
    }
    return "";
}

NetworkFailure classifyTransfer(CURL* handle, CURLcode code, bool throughProxy,
                                const std::string& refusedIssuer) {
    // This must come before the tunnel check below, which would otherwise report a 407 to CONNECT
    // as ProxyRefused.
    if (proxyAskedToSignIn(handle, throughProxy))
        return {NetworkCause::ProxySignIn, kProxySignInStatus, ""};
    const long connectStatus = info(handle, CURLINFO_HTTP_CONNECTCODE);
    const long status = info(handle, CURLINFO_RESPONSE_CODE);
    // The connect status is set by a proxy's answer to CONNECT, so a 403 here is the proxy's
    // refusal and not the server's.
    if (connectStatus >= kFirstErrorStatus) return {NetworkCause::ProxyRefused, connectStatus, ""};
    if (code == CURLE_OK || code == CURLE_WRITE_ERROR || code == CURLE_HTTP_RETURNED_ERROR) {
        // A body refused by its reader is the server's fault only when it was an error page.
        if (status >= kFirstErrorStatus) return {NetworkCause::ServerError, status, ""};
        // With status 200, a write error gives None: the transfer itself worked and its receiver
        // stopped it. With 503 it has already become ServerError.
        if (code == CURLE_OK || code == CURLE_WRITE_ERROR) return {};
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {NetworkCause::NameNotFound, 0, ""};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return {NetworkCause::CertificateUntrusted, 0, refusedIssuer};
        case CURLE_SSL_CONNECT_ERROR:
            // A failed handshake has many reasons; only a recorded issuer shows that the
            // certificate was the one refused.
            if (!refusedIssuer.empty()) return {NetworkCause::CertificateUntrusted, 0, refusedIssuer};
            return {throughProxy ? NetworkCause::ProxyRefused : NetworkCause::NoAnswer, 0, ""};
        case CURLE_COULDNT_CONNECT:
            if (throughProxy) return {NetworkCause::ProxyRefused, 0, ""};
            // The system error tells a missing route from a host that is there but refuses, which
            // counts as NoAnswer.
            return {unreachable(info(handle, CURLINFO_OS_ERRNO)) ? NetworkCause::NoNetwork
                                                                 : NetworkCause::NoAnswer,
                    0, ""};
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            // A connection dropped midway is put down to the proxy when there is one, as it is the
            // peer curl talks to.
            return {throughProxy ? NetworkCause::ProxyRefused : NetworkCause::NoAnswer, 0, ""};
        case CURLE_OPERATION_TIMEDOUT:
            return {NetworkCause::NoAnswer, 0, ""};
        case CURLE_PARTIAL_FILE:
            return {NetworkCause::ShortAnswer, 0, ""};
        default:
            // Other codes have no cause of their own, so None does not prove that the transfer
            // succeeded.
            return {};
    }
}

}  // namespace base
