// Authenticode verification of Windows PE images.
#pragma once

#include "platform/binary_reader.h"
#include "platform/signature/signature_status.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

// Verifies the image digest against the signed content, the signer's
// signature over its attributes, a timestamp if there is one, and the
// signer's chain: at the stamped time when timestamped, otherwise now.
SignatureStatus verifyAuthenticode(BoundedReader& file, const TrustPolicy& policy);

}  // namespace platform::codesign
