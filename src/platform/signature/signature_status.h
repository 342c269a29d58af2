// Outcomes of a code-signature check, in the result codes Windows' trust
// verification reports, and the texts the installer logs for them.
#pragma once

#include <cstdint>
#include <string>

namespace platform::codesign {

// Result codes (HRESULTs) as WinVerifyTrust returns them.
inline constexpr std::uint32_t kTrustNoSignature = 0x800B0100;  // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kTrustSubjectFormUnknown =
    0x800B0003;                                                      // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr std::uint32_t kTrustProviderUnknown = 0x800B0001;   // TRUST_E_PROVIDER_UNKNOWN
inline constexpr std::uint32_t kTrustExplicitDistrust = 0x800B0111;  // TRUST_E_EXPLICIT_DISTRUST
inline constexpr std::uint32_t kTrustSubjectNotTrusted = 0x800B0004;  // TRUST_E_SUBJECT_NOT_TRUSTED
inline constexpr std::uint32_t kCryptSecuritySettings = 0x80092026;   // CRYPT_E_SECURITY_SETTINGS
inline constexpr std::uint32_t kTrustBadDigest = 0x80096010;          // TRUST_E_BAD_DIGEST
inline constexpr std::uint32_t kTrustNoSignerCert = 0x80096002;       // TRUST_E_NO_SIGNER_CERT
inline constexpr std::uint32_t kTrustCertSignature = 0x80096004;      // TRUST_E_CERT_SIGNATURE
inline constexpr std::uint32_t kBadSignature = 0x80090006;            // NTE_BAD_SIGNATURE
inline constexpr std::uint32_t kBadAlgorithm = 0x80090008;            // NTE_BAD_ALGID
inline constexpr std::uint32_t kCertExpired = 0x800B0101;             // CERT_E_EXPIRED
inline constexpr std::uint32_t kCertRole = 0x800B0103;                // CERT_E_ROLE
inline constexpr std::uint32_t kCertPathLength = 0x800B0104;          // CERT_E_PATHLENCONST
inline constexpr std::uint32_t kCertCritical = 0x800B0105;            // CERT_E_CRITICAL
inline constexpr std::uint32_t kCertChaining = 0x800B010A;            // CERT_E_CHAINING
inline constexpr std::uint32_t kCertWrongUsage = 0x800B0110;          // CERT_E_WRONG_USAGE
// Last errors that only explain a missing signature.
inline constexpr std::uint32_t kCryptBadMessage = 0x8009200D;  // CRYPT_E_BAD_MSG
inline constexpr std::uint32_t kCryptFileError = 0x80092003;   // CRYPT_E_FILE_ERROR

struct SignatureStatus {
    std::uint32_t code = 0;
    // Only read with kTrustNoSignature: why no signature could be used.
    std::uint32_t lastError = 0;

    bool verified() const { return code == 0; }
    // The code as the signed 32-bit LONG the log shows.
    std::int32_t asLong() const { return static_cast<std::int32_t>(code); }
    bool operator==(const SignatureStatus&) const = default;
};

inline constexpr SignatureStatus kVerified{0, 0};
// No signature where the format keeps one.
inline constexpr SignatureStatus kNotSigned{kTrustNoSignature, kTrustNoSignature};
// Not a file of a format that can carry a signature.
inline constexpr SignatureStatus kUnknownForm{kTrustNoSignature, kTrustSubjectFormUnknown};
// A signature container or message that cannot be decoded.
inline constexpr SignatureStatus kMalformedSignature{kTrustNoSignature, kCryptBadMessage};
inline constexpr SignatureStatus kUnreadableFile{kTrustNoSignature, kCryptFileError};

inline constexpr SignatureStatus failure(std::uint32_t code) {
    return {code, 0};
}

// The message for a status; `path` names the file.
std::string signatureMessage(const SignatureStatus& status, const std::string& path);

}  // namespace platform::codesign
