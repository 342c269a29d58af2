// Authenticode verification of Windows PE images.
#pragma once

#include <optional>

#include "platform/binary_reader.h"
#include "platform/signature/signature_status.h"
#include "platform/signature/signed_content.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

// Verifies the image digest (computed by `digester`) against the signed
// content, the signer's signature over its attributes, a timestamp if there
// is one, and the signer's chain: at the stamped time when timestamped,
// otherwise now.
SignatureStatus verifyAuthenticode(BoundedReader& file, const TrustPolicy& policy,
                                   const ContentDigester& digester);

// The image digest's type and ranges; nothing when the image carries no
// usable signature.
std::optional<SignedContent> authenticodeSignedContent(BoundedReader& file);

}  // namespace platform::codesign
