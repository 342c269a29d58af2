// Which certificate authorities a TLS connection trusts: the system's, found
// where the distribution keeps them, and a file of further ones when given
// (test and demo servers).
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/ca_certificates.h"

namespace base {

struct TlsTrust {
    // Without system certificates libcurl's built-in paths stay in force.
    std::optional<platform::CaCertificates> system;
    // A PEM file of authorities trusted besides the system's; empty for none.
    std::string extraCaFile;

    // What every transfer of the program trusts: the system store and the
    // further authorities of the settings (QH_TLS_EXTRA_CA).
    static TlsTrust program();
};

// Sets the handle's CA bundle and folder.
CURLcode trustCertificates(CURL* handle, const TlsTrust& trust);

}  // namespace base
