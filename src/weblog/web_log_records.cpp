// User-log records, problem reports and the tool and downloader queries.
#include <cstdio>

#include "base/url_encoding.h"
#include "weblog/boundary.h"
#include "weblog/web_log.h"

namespace weblog {
namespace {

constexpr int kServiceAttempts = 3;
// Only a record with this operation measures the use time anew; later records repeat the value it
// left in useTime.
constexpr int kUseTimeOperation = 10202;

// "%08d": the service expects eight zero-padded digits.
std::string eightDigits(int value) {
    // The width counts a minus sign and does not cut longer numbers: 1033 gives "00001033", -5
    // gives "-0000005". The longest int takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%08d", value);
    return text;
}

// Text values are escaped so that none can add or change query fields.
std::string encoded(std::string_view value) {
    return base::formEncode(value);
}

}  // namespace

int WebLog::AddUserLog(int opId, int result, const char* resultData, int softwareId, int languageId,
                       int siteId, const char* curVersion, int activityId, int versionId) {
    return resultOrFailure(-1, [&] {
        if (opId == kUseTimeOperation) {
            // Whole seconds since construction, rounded down: 61900 ms gives 61. Anything under a
            // second gives 0, which the URL below sends as an empty UseTime.
            useTime = static_cast<std::uint32_t>((ticks() - startTick) / 1000);
        } else if (opId == 0) {
            return -1;
        }
        // userGuid is empty until GetUserIdentity has found or made one, so a record sent before
        // that is refused without a request.
        if (softwareId == 0 || userGuid.empty()) return -1;
        LookupPublicAddressIfUnknown();
        const std::string url =
            serviceOrigin + "/AddUserLog?USER_ID=" + encoded(userId) +
            "&OP_ID=" + eightDigits(opId) + "&SoftWareID=" + eightDigits(softwareId) +
            "&UseTime=" + (useTime != 0 ? std::to_string(useTime) : "") +
            "&Location=" + encoded(country) + "&City=" + encoded(city) +
            "&OutIP=" + encoded(publicAddress) + "&LanguageId=" + eightDigits(languageId) +
            "&Result=" + eightDigits(result) + "&ResultData=" + encoded(textOf(resultData)) +
            "&SiteID=" + eightDigits(siteId) + "&CurVersion=" + encoded(textOf(curVersion)) +
            "&ActivityID=" + eightDigits(activityId) + "&VersionID=" + eightDigits(versionId);
        std::string body;
        // One attempt, unlike the queries below. The result of HttpGet is not used: an answer with
        // a body counts as success, an empty one as failure.
        HttpGet(url, body);
        return body.empty() ? -1 : 0;
    });
}

int WebLog::ReportLog(int softwareId, const char* email, const char* content,
                      const char* uploadId) {
    return resultOrFailure(-1, [&] {
        // Unlike AddUserLog, a report needs no identity: before GetUserIdentity it goes out with
        // an empty USER_ID.
        if (softwareId == 0) return -1;
        LookupPublicAddressIfUnknown();
        const std::string url =
            serviceOrigin + "/ReportLog?USER_ID=" + encoded(userId) +
            "&SoftWareID=" + eightDigits(softwareId) + "&Email=" + encoded(textOf(email)) +
            "&OutIP=" + encoded(publicAddress) + "&Content=" + encoded(textOf(content)) +
            "&UploadID=" + encoded(textOf(uploadId));
        std::string body;
        HttpGet(url, body);
        return body.empty() ? -1 : 0;
    });
}

int WebLog::QueryTools(const char** answerOut, int softwareId, int languageId) {
    return resultOrFailure(-1, [&] {
        // Cleared before the checks, so even a refused call ends the life of the pointer an
        // earlier call handed out. On failure answerOut is not written, and the caller must not
        // read it.
        toolsAnswer.clear();
        if (softwareId == 0 || languageId == 0) return -1;
        const std::string url = serviceOrigin +
                                "/QueryTools?LanguageId=" + eightDigits(languageId) +
                                "&SoftWareID=" + eightDigits(softwareId);
        // Success rests on the result of the GET, not on the text, so no check for an empty answer
        // is made here.
        if (HttpGetWithRetries(url, toolsAnswer, kServiceAttempts) != 0) return -1;
        if (answerOut != nullptr) *answerOut = toolsAnswer.c_str();
        return 0;
    });
}

// Works as QueryTools does, but also needs a site, and sends downloaderId in the SoftWareID field.
// The answer has its own member, so asking for a downloader leaves a tools answer already handed
// out intact.
int WebLog::QueryDownloader(const char** answerOut, int downloaderId, int languageId, int siteId) {
    return resultOrFailure(-1, [&] {
        downloaderAnswer.clear();
        if (downloaderId == 0 || languageId == 0 || siteId == 0) return -1;
        const std::string url =
            serviceOrigin + "/QueryDownloader?LanguageId=" + eightDigits(languageId) +
            "&SoftWareID=" + eightDigits(downloaderId) + "&SiteID=" + eightDigits(siteId);
        if (HttpGetWithRetries(url, downloaderAnswer, kServiceAttempts) != 0) return -1;
        if (answerOut != nullptr) *answerOut = downloaderAnswer.c_str();
        return 0;
    });
}

}  // namespace weblog
