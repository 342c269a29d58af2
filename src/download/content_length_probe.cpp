#include <easylogging++.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "download/download_task_manager.h"
#include "download/libcurl_tool.h"

namespace {

constexpr std::size_t kMaxHeaderValues = 21;
constexpr std::size_t kMaxValueLength = 49;
// Value 7 and value 13 of a CDN's answer carry its cache status and ray id.
constexpr std::size_t kCdnStatusValue = 7;
constexpr std::size_t kCdnRayValue = 13;

// The decimal number at the start of text (after blanks); 0 when there is
// none, it is negative or it is too large.
std::int64_t leadingNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    std::int64_t number = 0;
    const auto [end, error] =
        std::from_chars(text.data() + first, text.data() + text.size(), number);
    if (error != std::errc() || number < 0 || number > kMaxContentLength) return 0;
    return number;
}

}  // namespace

std::vector<std::string> splitHeaderValues(std::string_view headers) {
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (values.size() < kMaxHeaderValues) {
        const std::size_t colon = headers.find(':', pos);
        if (colon == std::string_view::npos) break;
        const std::size_t end = std::min(headers.find('\r', colon + 1), headers.size());
        values.emplace_back(headers.substr(colon + 1, std::min(end - colon - 1, kMaxValueLength)));
        pos = end + 1;
    }
    return values;
}

std::optional<std::string> locationTarget(std::string_view headers) {
    constexpr std::string_view kLocation = "Location:";
    const std::size_t at = headers.find(kLocation);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = std::min(at + kLocation.size() + 1, headers.size());
    const std::size_t end = std::min(headers.find("\r\n", start), headers.size());
    if (end == start) return std::nullopt;
    return std::string(headers.substr(start, end - start));
}

std::optional<std::int64_t> contentLengthOf(std::string_view headers) {
    const std::size_t range = headers.find("Content-Range:");
    if (range != std::string_view::npos) {
        const std::size_t slash = headers.find('/', range);
        return slash == std::string_view::npos ? 0 : leadingNumber(headers.substr(slash + 1));
    }
    constexpr std::string_view kLength = "Content-Length:";
    const std::size_t length = headers.find(kLength);
    if (length == std::string_view::npos) return std::nullopt;
    return leadingNumber(headers.substr(length + kLength.size()));
}

std::int64_t CDownloadTaskManager::getContentLength(int& code) {
    CLibcurlTool tool(m_environment.limits);
    std::string headers;
    for (int reprobes = 0;; ++reprobes) {
        code = tool.fetchHeaders(m_downloadAddress, headers);
        const auto values = splitHeaderValues(headers);
        if (values.size() >= kCdnStatusValue && values[kCdnStatusValue - 1].size() > 1) {
            reportEvent("Download", "3.CDNStatus", values[kCdnStatusValue - 1]);
            reportEvent("Download", "3.CDNRAY",
                        values.size() >= kCdnRayValue ? values[kCdnRayValue - 1] : "");
        }
        auto target = locationTarget(headers);
        if (!target) break;
        if (reprobes == m_environment.limits.maxLocationReprobes) {
            LOG(INFO) << " Too many Location re-probes: " << m_downloadAddress;
            return 0;
        }
        m_downloadAddress = std::move(*target);
    }
    const auto length = contentLengthOf(headers);
    if (!length) return 0;
    LOG(INFO) << " Get Contentlength = " << *length;
    return *length;
}
