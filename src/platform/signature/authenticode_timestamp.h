// RFC 3161 timestamps countersigning an Authenticode signature.
#pragma once

#include <openssl/pkcs7.h>

#include <ctime>

#include "platform/signature/trust_policy.h"

namespace platform::codesign {

struct TimestampCheck {
    bool present = false;
    // Only with present: whether a trusted timestamping authority signed the
    // token over this signature.
    bool valid = false;
    std::time_t time = 0;
};

// Looks for the timestamp token among the signer's unsigned attributes and
// verifies it: its signature, the authority's chain at the stamped time, and
// that it stamps this signer's signature value.
TimestampCheck checkTimestamp(PKCS7_SIGNER_INFO* signer, const TrustPolicy& policy);

}  // namespace platform::codesign
