/*
 * Splits an address with libcurl's URL parser. urlParts owns the parsed URL and takes each piece
 * through part, which copies the text, frees libcurl's buffer and lowers the case.
 */
#include "base/url_parts.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace base {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return std::nullopt;
    // Owned before the string is built, so that the buffer is freed even if that allocation
    // throws.
    const std::unique_ptr<char, TextFree> owned(raw);
    std::string text(raw);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<UrlParts> urlParts(const std::string& address) {
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    // CURLU_NON_SUPPORT_SCHEME also lets through schemes that this libcurl cannot transfer.
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, address.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(url.get(), CURLUPART_SCHEME, 0);
    auto host = part(url.get(), CURLUPART_HOST, 0);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host) return std::nullopt;
    std::string name = *host;
    // "[::1]" becomes "::1"; a bare "[]" is left as it is.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    // A missing port is no failure: a scheme without a known default gives an empty one.
    return UrlParts{*scheme, name, port.value_or("")};
}

}  // namespace base
