// Which signers a code-signature check accepts, and the chain check itself.
#pragma once

#include <openssl/x509.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/ca_certificates.h"
#include "platform/signature/openssl_handles.h"
#include "platform/signature/signature_status.h"

namespace platform::codesign {

struct TrustPolicy {
    // The operating system's CA store; nothing for none.
    std::optional<platform::CaCertificates> systemStore = platform::codeSigningCaCertificates();
    // A PEM file of further trusted roots; "TRUSTED CERTIFICATE" entries may
    // reject code signing, which makes a chain through them explicitly
    // distrusted, system roots included.
    std::string anchorsFile;
    // When set, the hex SHA-256 of the only signer certificate accepted
    // (colons and case ignored).
    std::string signerPin;
    // The verification time; the clock when empty.
    std::optional<std::time_t> now;

    std::time_t currentTime() const { return now ? *now : std::time(nullptr); }
};

// The trusted roots of `policy`, checking chains at `when`. Null when the
// anchors file cannot be read in full: a lost distrust entry must not go
// unnoticed.
X509StorePtr makeTrustStore(const TrustPolicy& policy, std::time_t when);

// Verifies that `signer` chains to a trusted root at `when`, with `untrusted`
// offering intermediates, that every certificate stating usages allows code
// signing, and that the signer matches the policy's pin.
SignatureStatus verifyCodeSigner(X509* signer, STACK_OF(X509) * untrusted,
                                 const TrustPolicy& policy, std::time_t when);

}  // namespace platform::codesign
