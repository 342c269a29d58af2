// Which certificate authorities a TLS connection trusts: the system's, found
// where the distribution keeps them, and a file of further ones when given
// (test and demo servers).
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/ca_certificates.h"

namespace base {

// Sets the handle's CA bundle and folder. Without system certificates
// libcurl's built-in paths stay in force.
CURLcode trustCertificates(CURL* handle, const std::optional<platform::CaCertificates>& system,
                           const std::string& extraCaFile = {});

}  // namespace base
