// Signatures appended to a file the way the Linux kernel signs its modules:
// the data, a DER CMS SignedData over it, a 12-byte information block whose
// last four bytes hold the signature's length (big-endian), and the marker
// "~Module signature appended~\n".
#pragma once

#include "platform/binary_reader.h"
#include "platform/signature/signature_status.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

inline constexpr char kAppendedSignatureMarker[] = "~Module signature appended~\n";

// Verifies the detached CMS signature over the data before it and the
// signer's chain at the policy's time.
SignatureStatus verifyAppendedSignature(BoundedReader& file, const TrustPolicy& policy);

}  // namespace platform::codesign
