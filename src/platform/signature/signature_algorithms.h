// Digest algorithms a code signature may use.
#pragma once

#include <openssl/evp.h>

namespace platform::codesign {

// SHA-1 and the SHA-2 family, which Authenticode verifiers still accept;
// nothing for any other algorithm (MD5 among them).
const EVP_MD* acceptedDigest(const ASN1_OBJECT* algorithm);

}  // namespace platform::codesign
