/*
 * Maps an algorithm's OID to the OpenSSL digest for it, by way of OpenSSL's numeric identifiers.
 */
#include "platform/signature/signature_algorithms.h"

#include <openssl/objects.h>

namespace platform::codesign {

const EVP_MD* acceptedDigest(const ASN1_OBJECT* algorithm) {
    switch (OBJ_obj2nid(algorithm)) {
        case NID_sha1:
            return EVP_sha1();
        case NID_sha256:
            return EVP_sha256();
        case NID_sha384:
            return EVP_sha384();
        case NID_sha512:
            return EVP_sha512();
        default:
            // Callers must test for null; the Authenticode checks report it as kBadAlgorithm.
            return nullptr;
    }
}

}  // namespace platform::codesign
