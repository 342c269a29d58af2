/*
 * Picks the address a package is downloaded from and keeps a count of CDN failures in the
 * registry. An address can be cut out of a landing page and probed, or taken as the first
 * candidate that is not on a CDN. UninstallValues stores the count as text under the product's
 * uninstall key; countCdnFailure raises it and isCdnForbidden compares it with a limit.
 */
#include "install/source_selection.h"

#include <easylogging++.h>

#include <limits>

#include "config/configure.h"
#include "download/cdn_address.h"
#include "install/path_rules.h"

namespace install {
namespace {

constexpr std::string_view kLandingMarker = "data-dl-url='";
constexpr const char* kUninstallParent =
    "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kCdnFailures = "RequestTooMuchTimes";
constexpr int kForbiddenAfter = 4;
// A 260-byte buffer with its terminator.
constexpr std::size_t kMaxValueBytes = 259;

bool isWebAddress(const std::string& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

}  // namespace

std::string resolveLandingPageUrl(const std::string& cnetUrl, const PageFetch& fetchPage,
                                  const HeaderProbe& probe) {
    if (cnetUrl.empty()) return "";
    const std::string page = fetchPage(cnetUrl);
    const auto marker = page.find(kLandingMarker);
    if (marker == std::string::npos) return "";
    // The marker ends with the opening quote, so the address starts right after it and runs to the
    // next single quote. Only the first marker on the page is looked at.
    const auto start = marker + kLandingMarker.size();
    const auto end = page.find('\'', start);
    if (end == std::string::npos) return "";
    const std::string address = page.substr(start, end - start);
    // Only web addresses are downloaded, whatever a page says.
    if (address.empty() || !isWebAddress(address)) return "";
    // Zero is libcurl's success code; any other result drops the address.
    return probe(address) == 0 ? address : "";
}

// The flag only reaches the log: CDN candidates are skipped whether it is set or not.
std::string checkRemotePath(const std::vector<std::string>& candidates, bool cdnForbidden) {
    LOG(INFO) << " isForbidCDN: " << (cdnForbidden ? 1 : 0);
    for (const auto& candidate : candidates) {
        if (isCdnAddress(candidate)) continue;
        LOG(INFO) << " UrlUsed: " << candidate;
        return candidate;
    }
    LOG(INFO) << " checkRemotePath fail: " << -1;
    return "";
}

UninstallValues::UninstallValues(platform::Registry machineStore, std::string softwareName)
    : m_store(std::move(machineStore)),
      // One key below the parent, whatever separators the name holds.
      m_key(kUninstallParent + safePathComponent(softwareName)) {}

std::optional<std::string> UninstallValues::read(const std::string& name) const {
    const auto key = m_store.openKey(m_key);
    if (!key) return std::nullopt;
    auto text = key->readString(name);
    // An overlong text is refused whole, not cut, so the callers here treat it like a missing
    // value.
    if (!text || text->size() > kMaxValueBytes) return std::nullopt;
    return text;
}

bool UninstallValues::write(const std::string& name, const std::string& text) const {
    auto key = m_store.createKey(m_key);
    return key && key->writeString(name, text);
}

bool UninstallValues::isCdnForbidden() const {
    const auto count = read(kCdnFailures);
    // Without a readable count the CDN is not forbidden.
    return count && config::parseLong32(*count) >= kForbiddenAfter;
}

bool UninstallValues::countCdnFailure() const {
    const auto text = read(kCdnFailures);
    const std::int32_t count = text ? config::parseLong32(*text) : 0;
    // Negative counts restart at 1, and the largest 32-bit value stays put because adding one
    // would overflow. A stored "3" becomes "4", from which isCdnForbidden answers true.
    const std::int32_t next = count < 1                                           ? 1
                              : count == std::numeric_limits<std::int32_t>::max() ? count
                                                                                  : count + 1;
    return write(kCdnFailures, std::to_string(next));
}

}  // namespace install
