// RFC 3161 timestamps countersigning an Authenticode signature.
#pragma once

#include <openssl/pkcs7.h>

#include <ctime>
#include <optional>

#include "platform/signature/trust_policy.h"

namespace platform::codesign {

// The time a valid RFC 3161 timestamp among the signer's unsigned attributes
// vouches for: the token's signature verifies, the authority chains to a
// trusted root at the stamped time, and it stamps this signer's signature
// value. Nothing when there is no such timestamp; one that does not verify
// is worth nothing, so it counts as absent.
std::optional<std::time_t> verifiedTimestamp(PKCS7_SIGNER_INFO* signer, const TrustPolicy& policy);

}  // namespace platform::codesign
