// The report sent to the maker's exception service when a downloaded
// package fails its MD5 check, its signature check, or both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/configure.h"

namespace install {

// "pid=<id>&type=2&exception_code=<failure>_Cfg<source>"; empty when both
// checks passed.
std::string failureReportBody(bool md5Failed, bool signatureFailed, std::int32_t downloaderId,
                              ConfigSource source);

// POSTs body to the report endpoint; returns libcurl's code and appends the
// answer to response.
using ReportPost = std::function<int(const std::string& body, std::string& response)>;

// Sends the report once and logs " Send error report: ..."; the outcome
// changes nothing else.
void sendFailureReport(const std::string& body, const ReportPost& post);

}  // namespace install
