// libcurl handles as every part of the program makes and prepares them.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "base/tls_trust.h"

namespace base {

struct TransferCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using TransferHandle = std::unique_ptr<CURL, TransferCleanup>;

// A new easy handle, after libcurl's global set-up (once per process); null
// when either fails.
TransferHandle newTransferHandle();

// The one preparation every handle gets before its first transfer and again
// after each curl_easy_reset: only http and https, for the request and its
// redirects; no signals for time-outs (other threads run); the peer's
// certificate and name checked against trust, a refused one's issuer kept
// for the failure's cause. Stops at the first option
// that fails.
CURLcode prepareTransfer(CURL* handle, const TlsTrust& trust);

}  // namespace base
