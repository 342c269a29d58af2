/*
 * Sends POSTs one at a time over a single handle, so cookies carry from one request to the next.
 * The constructor sets the lasting options and records in m_ready whether configure succeeded.
 * post takes the mutex and resets the shared status and body, then perform sets the options of
 * that one request and runs it. The answer reaches m_body through m_sink, and post copies it into
 * the Reply while the lock is still held.
 */
#include "weblog/http_post_client.h"

#include <memory>

#include "base/proxied_transfer.h"
#include "base/transfer_handle.h"
#include "weblog/cookie_file.h"
#include "weblog/library_log.h"

namespace weblog {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTransferTimeoutSeconds = 20;
constexpr long kMaxRedirects = 10;

// Hands result back unchanged, so an option can be set, logged and tested in one expression. The
// message must hold exactly one %d, for the code.
CURLcode logged(CURLcode result, const char* message) {
    if (result != CURLE_OK) libraryLog(message, static_cast<int>(result));
    return result;
}

// Frees the request's header list and unhooks it from the handle, which
// outlives the request.
struct HeaderListRelease {
    CURL* handle;
    void operator()(curl_slist* list) const {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(list);
    }
};

}  // namespace

// m_body and m_sink are declared before m_handle, so they are destroyed after the handle that
// refers to them.
HttpPostClient::HttpPostClient() : m_handle(base::newTransferHandle()) {
    if (!m_handle) {
        libraryLog("Failed to create CURL connection\n");
        return;
    }
    const std::string cookies = cookieFile().string();
    // Without a path the client can still become ready, just without a cookie file. libcurl writes
    // the jar when the handle is cleaned up, not after each request.
    if (!cookies.empty()) {
        curl_easy_setopt(m_handle.get(), CURLOPT_COOKIEJAR, cookies.c_str());
        curl_easy_setopt(m_handle.get(), CURLOPT_COOKIEFILE, cookies.c_str());
    }
    curl_easy_setopt(m_handle.get(), CURLOPT_ACCEPT_ENCODING, "");
    m_ready = configure() == CURLE_OK;
}

CURLcode HttpPostClient::configure() {
    CURL* handle = m_handle.get();
    if (const CURLcode r =
            logged(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds),
                   "Failed to set connection time out [%d]\n"))
        return r;
    if (const CURLcode r =
            logged(curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferTimeoutSeconds),
                   "Failed to set time out [%d]\n"))
        return r;
    if (const CURLcode r =
            logged(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &base::appendToText),
                   "Failed to set CURLOPT_WRITEFUNCTION [%d]\n"))
        return r;
    // libcurl stores the address of m_sink, which in turn points at m_body, so the object must
    // stay where it was built. The mutex member already rules out copying and moving.
    if (const CURLcode r = logged(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &m_sink),
                                  "Failed to set CURLOPT_WRITEDATA [%d]\n"))
        return r;
    if (const CURLcode r = logged(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L),
                                  "Failed to CURLOPT_FOLLOWLOCATION [%d]\n"))
        return r;
    // Redirects are followed, but not forever and not to other protocols.
    if (const CURLcode r = logged(curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects),
                                  "Failed to set CURLOPT_MAXREDIRS [%d]\n"))
        return r;
    return logged(base::prepareTransfer(handle, base::TlsTrust::program()),
                  "Failed to limit protocols or set certificates [%d]\n");
}

HttpPostClient::Reply HttpPostClient::post(const std::string& url, const std::string& header,
                                           const std::string& body) {
    std::lock_guard lock(m_mutex);
    // The status is replaced only after a successful transfer, so a reply with an error result
    // still says 200. Callers have to test result first.
    m_status = 200;
    m_body.clear();
    const CURLcode result = perform(url, header, body);
    return Reply{result, m_status, m_body};
}

CURLcode HttpPostClient::perform(const std::string& url, const std::string& header,
                                 const std::string& body) {
    if (!m_ready) return CURLE_FAILED_INIT;
    CURL* handle = m_handle.get();
    if (const CURLcode r =
            logged(curl_easy_setopt(handle, CURLOPT_URL, url.c_str()), "Failed to set URL [%d]\n"))
        return r;
    // The handle keeps a pointer to the list rather than a copy, so the list is owned here until
    // the transfer ends and is then released on each return path.
    const std::unique_ptr<curl_slist, HeaderListRelease> headers(
        curl_slist_append(nullptr, header.c_str()), HeaderListRelease{handle});
    if (!headers) return CURLE_OUT_OF_MEMORY;
    if (const CURLcode r = logged(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()),
                                  "Failed to set CURLOPT_HTTPHEADER [%d]\n"))
        return r;
    if (const CURLcode r =
            logged(curl_easy_setopt(handle, CURLOPT_POST, 1L), "Failed to set CURLOPT_POST [%d]\n"))
        return r;
    // With the size given, a zero byte inside body does not end it early. libcurl does not copy
    // the text set next, so body must outlive the transfer.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (const CURLcode r = logged(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str()),
                                  "Failed to set CURLOPT_POSTFIELDS [%d]\n"))
        return r;
    // A transfer budget may have cut the limit for an earlier request.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    CURLcode result = base::performProxied(handle, url, base::ProxyServices::program(),
                                           [this] { m_body.clear(); });
    if (result == CURLE_OK) {
        long status = 0;
        result = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_OK) m_status = static_cast<std::int32_t>(status);
    }
    return logged(result, "Failed to perform request [%d]\n");
}

}  // namespace weblog
