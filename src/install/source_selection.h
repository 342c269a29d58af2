// Where the package comes from: the candidate addresses of the product
// record, an address found on the landing page, and the counter of
// downloads that failed on a CDN.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace install {

// A page's first 200000 bytes, and a header probe's libcurl code.
using PageFetch = std::function<std::string(const std::string& address)>;
using HeaderProbe = std::function<int(const std::string& address)>;

// The address in the landing page's "data-dl-url='...'" attribute, when the
// page names one, it is an http(s) address, and a header probe of it
// succeeds; empty otherwise (also when cnetUrl is empty).
std::string resolveLandingPageUrl(const std::string& cnetUrl, const PageFetch& fetchPage,
                                  const HeaderProbe& probe);

// The first candidate that is not a CDN address; empty when there is none.
// Logs " isForbidCDN: " with cdnForbidden, then " UrlUsed: " or
// " checkRemotePath fail: -1".
std::string checkRemotePath(const std::vector<std::string>& candidates, bool cdnForbidden);

// The product's uninstall key, where "RequestTooMuchTimes" counts
// downloads that failed on a CDN.
class UninstallValues {
  public:
    UninstallValues(platform::Registry machineStore, std::string softwareName);

    // The value's text; nothing when the key or the value cannot be read
    // or the text is longer than 259 bytes.
    std::optional<std::string> read(const std::string& name) const;
    // Creates the key when needed; false when the value was not written.
    bool write(const std::string& name, const std::string& text) const;

    // "RequestTooMuchTimes" holds a number of at least 4.
    bool isCdnForbidden() const;
    // Adds one to "RequestTooMuchTimes" (an unreadable or missing count is
    // 0; a count below 1 becomes 1); false when it was not written.
    bool countCdnFailure() const;

  private:
    platform::Registry m_store;
    std::string m_key;
};

}  // namespace install
