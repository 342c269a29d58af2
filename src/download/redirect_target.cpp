/*
 * Turns a Location value into an absolute address with libcurl's URL handle: it sets the probed
 * address, sets the location on top, then reads back the scheme and the full URL. Each failing
 * step ends in nullopt, and the owners free the handle and both texts on every path.
 */
#include "download/redirect_target.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::optional<std::string> resolveRedirectTarget(const std::string& probedAddress,
                                                 const std::string& location) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return std::nullopt;
    // Setting a relative reference on a handle that holds an address resolves it.
    if (curl_url_set(url.get(), CURLUPART_URL, probedAddress.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* scheme = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
    // curl_url_get hands out text the caller must release with curl_free; owning it here covers
    // the early returns below.
    const std::unique_ptr<char, TextDeleter> ownedScheme(scheme);
    const std::string_view name(scheme);
    if (name != "http" && name != "https") return std::nullopt;
    char* resolved = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, TextDeleter> ownedResolved(resolved);
    // The copy is made before ownedResolved frees the text.
    return std::string(resolved);
}
