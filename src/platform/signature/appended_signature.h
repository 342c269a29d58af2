// Signatures appended to a file the way the Linux kernel signs its modules:
// the data, a DER CMS SignedData over it, a 12-byte information block whose
// last four bytes hold the signature's length (big-endian), and the marker
// "~Module signature appended~\n".
#pragma once

#include <cstdint>
#include <optional>

#include "platform/binary_reader.h"
#include "platform/signature/signature_status.h"
#include "platform/signature/signed_content.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

inline constexpr char kAppendedSignatureMarker[] = "~Module signature appended~\n";
inline constexpr std::uint64_t kAppendedInfoSize = 12;
// The information block and the marker that close a signed file.
inline constexpr std::uint64_t kAppendedTrailerSize =
    kAppendedInfoSize + sizeof kAppendedSignatureMarker - 1;

// Verifies the detached CMS signature over the data before it, digested by
// `digester`, and the signer's chain at the policy's time.
SignatureStatus verifyAppendedSignature(BoundedReader& file, const TrustPolicy& policy,
                                        const ContentDigester& digester);

// The data the signature covers and the signer's digest; nothing when the
// file carries no usable appended signature.
std::optional<SignedContent> appendedSignedContent(BoundedReader& file);

}  // namespace platform::codesign
