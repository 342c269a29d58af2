/*
 * Turns the results of the two package checks into one form-style body and posts it, logging the
 * answer. An empty body is not filtered out before the post, so a caller sends only after a failed
 * check.
 */
#include "install/failure_report.h"

#include <easylogging++.h>

namespace install {

std::string failureReportBody(bool md5Failed, bool signatureFailed, std::int32_t downloaderId,
                              ConfigSource source) {
    // The double failure is tested first, or it would be reported as MD5 alone.
    const char* failure = md5Failed && signatureFailed ? "MD5_Hash_Check_Fail"
                          : md5Failed                  ? "MD5_Check_Fail"
                          : signatureFailed            ? "Hash_Check_Fail"
                                                       : nullptr;
    if (failure == nullptr) return "";
    return "pid=" + std::to_string(downloaderId) + "&type=2&exception_code=" + failure + "_Cfg" +
           std::to_string(static_cast<int>(source));
}

void sendFailureReport(const std::string& body, const ReportPost& post) {
    std::string response;
    const int code = post(body, response);
    LOG(INFO) << " Send error report: " << body << ", response is " << response << ", return "
              << code;
}

}  // namespace install
