#include "weblog/curl_handle.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "base/tls_trust.h"

namespace weblog {

CURL* newCurlHandle() {
    // Global initialisation is not safe to race with other threads' handles,
    // and several client objects may be created from different threads.
    static std::once_flag once;
    static CURLcode initResult = CURLE_FAILED_INIT;
    std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return initResult == CURLE_OK ? curl_easy_init() : nullptr;
}

CURLcode limitToTheWeb(CURL* handle) {
    CURLcode result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (result == CURLE_OK) result = base::trustCertificates(handle, platform::tlsCaCertificates());
    return result;
}

size_t appendToString(char* data, size_t size, size_t count, void* target) {
    const size_t bytes = size * count;
    auto* text = static_cast<std::string*>(target);
    // Every answer of these services is small; a larger one is refused
    // rather than held in memory.
    if (bytes > kMaxAnswerBytes - std::min(text->size(), kMaxAnswerBytes)) return 0;
    try {
        text->append(data, bytes);
    } catch (...) {
        return 0;  // out of memory: libcurl ends the transfer with an error
    }
    return bytes;
}

}  // namespace weblog
