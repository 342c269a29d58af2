/*
 * Decides whether a signer certificate is acceptable for code signing under a TrustPolicy. Each
 * check builds its own OpenSSL store from the policy, lets OpenSSL build and verify the chain,
 * then tests the finished chain's usages and last the signer's pin. The first step that fails
 * decides the status, with OpenSSL's chain errors translated into the Windows result codes.
 */
#include "platform/signature/trust_policy.h"

#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <cctype>

#include "platform/signature/file_range_io.h"

namespace platform::codesign {
namespace {

// Several OpenSSL errors share one code: a certificate that is not yet valid is reported as
// kCertExpired, just like one past its end. An error not listed here becomes kCertChaining, so a
// failed verification can never turn into kVerified.
SignatureStatus statusForChainError(int error) {
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return failure(kCertExpired);
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            return failure(kTrustSubjectNotTrusted);
        case X509_V_ERR_CERT_REJECTED:
            return failure(kTrustExplicitDistrust);
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
            return failure(kTrustCertSignature);
        case X509_V_ERR_INVALID_PURPOSE:
            return failure(kCertWrongUsage);
        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
            return failure(kCertCritical);
        case X509_V_ERR_INVALID_CA:
            return failure(kCertRole);
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
            return failure(kCertPathLength);
        default:
            return failure(kCertChaining);
    }
}

// Where a certificate states usages, they must allow code signing; the
// signer's key usage must allow signatures.
bool chainAllowsCodeSigning(STACK_OF(X509) * chain) {
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        X509* cert = sk_X509_value(chain, i);
        const std::uint32_t extended = X509_get_extended_key_usage(cert);
        // A certificate without the extended usage extension passes. One that has it must name
        // code signing or the "any" usage, and this holds for issuers too.
        if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) &&
            !(extended & (XKU_CODE_SIGN | XKU_ANYEKU)))
            return false;
        // Index 0 is the signer itself; key usage of the issuers is not tested here.
        if (i == 0 && (X509_get_extension_flags(cert) & EXFLAG_KUSAGE) &&
            !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE))
            return false;
    }
    return true;
}

// Brings a pin to the form lowercaseHex gives: "AB:0C" becomes "ab0c". Other characters stay, so a
// pin written with spaces matches nothing.
std::string pinDigits(const std::string& pin) {
    std::string digits;
    for (const char c : pin) {
        if (c == ':') continue;
        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits;
}

// The hash covers the whole encoded certificate, not just its key, so a renewed certificate needs
// a new pin even when the key stays. A failed hash counts as no match.
bool matchesPin(X509* signer, const std::string& pin) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int length = 0;
    if (X509_digest(signer, EVP_sha256(), digest, &length) != 1) return false;
    return lowercaseHex(std::span(digest, length)) == pinDigits(pin);
}

}  // namespace

X509StorePtr makeTrustStore(const TrustPolicy& policy, std::time_t when) {
    X509StorePtr store(X509_STORE_new());
    if (!store) return nullptr;
    // The anchors come first: of two copies of a certificate the store keeps
    // the first, and only the anchors' copy can carry a distrust.
    if (!policy.anchorsFile.empty() &&
        X509_STORE_load_file(store.get(), policy.anchorsFile.c_str()) != 1)
        return nullptr;
    // Unlike the anchors, these results are ignored: system roots that fail to load only leave
    // fewer chains that can verify.
    if (policy.systemStore) {
        const auto& system = *policy.systemStore;
        if (!system.file.empty()) X509_STORE_load_file(store.get(), system.file.c_str());
        if (!system.directory.empty()) X509_STORE_load_path(store.get(), system.directory.c_str());
    }
    // Contexts initialised from this store inherit the time, so validity periods are judged at
    // `when` instead of the clock.
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), when);
    return store;
}

SignatureStatus verifyCodeSigner(X509* signer, STACK_OF(X509) * untrusted,
                                 const TrustPolicy& policy, std::time_t when) {
    // Declared before the context that refers to it, so it is destroyed after it.
    const X509StorePtr store = makeTrustStore(policy, when);
    const X509StoreContextPtr context(X509_STORE_CTX_new());
    if (!store) return failure(kTrustSubjectNotTrusted);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), signer, untrusted) != 1)
        return failure(kCertChaining);
    // Roots whose trust settings name usages must name code signing.
    X509_STORE_CTX_set_trust(context.get(), X509_TRUST_OBJECT_SIGN);
    // The result can also be negative on an internal error, hence the test against 1 and not 0.
    const int verified = X509_verify_cert(context.get());
    if (verified != 1) return statusForChainError(X509_STORE_CTX_get_error(context.get()));
    if (!chainAllowsCodeSigning(X509_STORE_CTX_get0_chain(context.get())))
        return failure(kCertWrongUsage);
    // The pin narrows the accepted signers and does not replace the chain check. An empty pin
    // accepts every signer that got this far.
    if (!policy.signerPin.empty() && !matchesPin(signer, policy.signerPin))
        return failure(kTrustSubjectNotTrusted);
    return kVerified;
}

}  // namespace platform::codesign
