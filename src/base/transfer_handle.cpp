/*
 * Makes libcurl easy handles behind a one-time global set-up and applies the shared protocol,
 * signal and TLS options to them. newTransferHandle yields a bare handle, so prepareTransfer has
 * to run before its first transfer. Its result matters: after a failure the remaining options are
 * still at their previous values.
 */
#include "base/transfer_handle.h"

#include <mutex>

#include "base/refused_issuer.h"

namespace base {
namespace {

constexpr const char* kWebProtocols = "http,https";
constexpr long kVerifyPeer = 1;
// libcurl demands a certificate that matches the host name when this is 2.
constexpr long kVerifyHostName = 2;

}  // namespace

TransferHandle newTransferHandle() {
    // The global set-up must not race with other threads' handles.
    static std::once_flag once;
    // Kept for the life of the process: a failed set-up is not tried again, and later calls return
    // null too.
    static CURLcode initResult = CURLE_FAILED_INIT;
    std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return TransferHandle(initResult == CURLE_OK ? curl_easy_init() : nullptr);
}

CURLcode prepareTransfer(CURL* handle, const TlsTrust& trust) {
    CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A proxy's answer to CONNECT is no part of the server's headers.
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, kVerifyPeer);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, kVerifyHostName);
    if (result == CURLE_OK) result = trustCertificates(handle, trust);
    if (result == CURLE_OK) result = watchRefusedIssuer(handle);
    return result;
}

}  // namespace base
