/*
 * Fetches one URL and appends the answer to the caller's string only after a complete transfer
 * with status 200. Each call makes its own handle and header list, so no connection state is held
 * here between calls. The body collects in a local string through a size-limited sink first.
 * Failures, exceptions included, come back as -1.
 */
#include <cstdio>
#include <memory>

#include "base/proxied_transfer.h"
#include "base/transfer_handle.h"
#include "weblog/answer_sink.h"
#include "weblog/web_log.h"

namespace weblog {
namespace {

constexpr long kConnectTimeoutMs = 6000;
// A transfer that receives nothing for this long is abandoned.
constexpr long kStallSeconds = 6;
constexpr long kTransferLimitSeconds = 60;
constexpr long kMaxRedirects = 10;
constexpr long kBlockSize = 16384;

constexpr const char* kRequestHeaders[] = {
    "Accept: */*",
    "Accept-Language: zh-cn",
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
    "Pragma: no-cache",
    "Cache-Control: no-cache",
};

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::unique_ptr<curl_slist, ListFree> requestHeaders() {
    curl_slist* list = nullptr;
    for (const char* header : kRequestHeaders) {
        // On failure curl_slist_append returns null and leaves the old list alone, so list is
        // overwritten only after the test and can still be freed.
        curl_slist* longer = curl_slist_append(list, header);
        if (longer == nullptr) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return std::unique_ptr<curl_slist, ListFree>(list);
}

}  // namespace

int WebLog::HttpGet(const std::string& url, std::string& body) {
    try {
        const base::TransferHandle handle = base::newTransferHandle();
        const auto headers = requestHeaders();
        if (!handle || !headers) {
            std::printf("Internet Open Fail!\n\r");
            return -1;
        }
        std::string received;
        base::TextSink sink = answerSink(received);
        CURL* h = handle.get();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        // libcurl copies the URL but keeps only a pointer to this list, so headers must live until
        // the transfer is over.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        // A peer trickling bytes would otherwise hold the caller for ever.
        curl_easy_setopt(h, CURLOPT_TIMEOUT, kTransferLimitSeconds);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kBlockSize);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &base::appendToText);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        if (base::prepareTransfer(h, base::TlsTrust::program()) != CURLE_OK) {
            std::printf("Internet Open Fail!\n\r");
            return -1;
        }
        // Emptying received through the callback keeps the bytes of one attempt from being joined
        // to those of another.
        const CURLcode result = base::performProxied(h, url, base::ProxyServices::program(),
                                                     [&received] { received.clear(); });
        // Stays 0 when no response came in, which is the case the message below reports; a 404
        // returns -1 without a message.
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK && status == 0) std::printf("can not open the URL!");
        if (result != CURLE_OK || status != 200) return -1;
        // Text already in body is kept, and a failed request leaves it untouched.
        body += received;
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace weblog
