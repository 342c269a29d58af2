#include <easylogging++.h>

#include "base/network_cause.h"
#include "download/download_task_manager.h"
#include "download/libcurl_tool.h"
#include "download/redirect_target.h"
#include "download/response_headers.h"

namespace {

// Value 7 and value 13 of a CDN's answer carry its cache status and ray id.
constexpr std::size_t kCdnStatusValue = 7;
constexpr std::size_t kCdnRayValue = 13;
// Only a success answer describes the package; from 400 on an answer is an
// error page whose header values are not the CDN's.
constexpr long kFirstSuccessStatus = 200;
constexpr long kFirstRedirectStatus = 300;
constexpr long kFirstErrorStatus = 400;

}  // namespace

std::int64_t CDownloadTaskManager::getContentLength(int& code) {
    m_answered.reset();
    CLibcurlTool tool(m_environment.limits);
    std::string headers;
    for (int reprobes = 0;; ++reprobes) {
        code = tool.fetchHeaders(m_downloadAddress, headers);
        headers = response_headers::withoutProxySignInAnswers(headers);
        // A failed transfer may still carry a proxy's or server's error page.
        const bool answered =
            code == CURLE_OK && response_headers::finalStatus(headers) < kFirstErrorStatus;
        const auto values = splitHeaderValues(headers);
        if (answered && values.size() >= kCdnStatusValue && values[kCdnStatusValue - 1].size() > 1) {
            report({"Download", "3.CDNStatus", values[kCdnStatusValue - 1]});
            report({"Download", "3.CDNRAY",
                    values.size() >= kCdnRayValue ? values[kCdnRayValue - 1] : ""});
        }
        const auto location = locationTarget(headers);
        if (!location) break;
        if (reprobes == m_environment.limits.maxLocationReprobes) {
            LOG(INFO) << " Too many Location re-probes: " << m_downloadAddress;
            return 0;
        }
        auto target = resolveRedirectTarget(m_downloadAddress, *location);
        if (!target) {
            LOG(INFO) << " Location refused: " << *location;
            return 0;
        }
        m_downloadAddress = std::move(*target);
    }
    if (code != CURLE_OK) return 0;
    if (const long status = response_headers::finalStatus(headers);
        status < kFirstSuccessStatus || status >= kFirstRedirectStatus) {
        // The length of any other answer is not the package's.
        code = CURLE_HTTP_RETURNED_ERROR;
        CLibcurlTool::figureError(static_cast<CURLcode>(code));
        return 0;
    }
    const auto length = contentLengthOf(headers);
    if (!length) return 0;
    if (isNotThePackage(response_headers::finalResponse(headers), *length)) {
        code = CURLE_HTTP_RETURNED_ERROR;
        return 0;
    }
    LOG(INFO) << " Get Contentlength = " << *length;
    if (*length > 0) m_answered = validatorsOf(headers);
    return *length;
}

// A redirect to a portal's sign-in page ends in a success answer too: its
// type, or a length other than the one announced, gives it away. Taken as
// the package it would fail the checks and raise a false alarm.
bool CDownloadTaskManager::isNotThePackage(std::string_view answer, std::int64_t length) {
    const std::string_view type =
        response_headers::firstValue(answer, "Content-Type").value_or(std::string_view());
    const std::int64_t announced = m_environment.announced.size;
    const bool webPage = response_headers::isWebPageType(type);
    if (!webPage && (announced <= 0 || length == announced)) return false;
    LOG(INFO) << " Not the package: " << (type.empty() ? "no type" : type) << ", " << length
              << " bytes (announced " << announced << ") from " << m_downloadAddress;
    m_environment.limits.proxies.journal->noteFailure(m_downloadAddress,
                                                      {base::NetworkCause::WebPage, 0, ""});
    m_notThePackage = true;
    return true;
}
