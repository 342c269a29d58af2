/*
 * Turns a verification status into a sentence for the user, chosen by its code. The secondary
 * lastError matters only for kTrustNoSignature, and the path appears only in some of the messages.
 */
#include "platform/signature/signature_status.h"

#include <cstdio>

namespace platform::codesign {

std::string signatureMessage(const SignatureStatus& status, const std::string& path) {
    switch (status.code) {
        case 0:
            return "The file \"" + path + "\" is signed and the signature was verified.";
        case kTrustNoSignature:
            // These three errors mean that no signature was found or the file's form is not known.
            // With another lastError the file may well carry a signature, so the message does not
            // call it unsigned.
            if (status.lastError == kTrustNoSignature ||
                status.lastError == kTrustSubjectFormUnknown ||
                status.lastError == kTrustProviderUnknown)
                return "The file \"" + path + "\" is not signed.";
            return "An unknown error occurred trying to verify the signature of the \"" + path +
                   "\" file.";
        case kTrustExplicitDistrust:
            return "The signature is present, but specifically disallowed.";
        case kTrustSubjectNotTrusted:
            return "The signature is present, but not trusted.";
        case kCryptSecuritySettings:
            return "CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the "
                   "publisher wasn't explicitly trusted by the admin and admin policy has "
                   "disabled user trust. No signature, publisher or timestamp errors.";
        default: {
            // The fixed text takes 13 characters and a 32-bit code at most 8 hexadecimal digits,
            // so 22 bytes with the terminator fit.
            char text[32];
            std::snprintf(text, sizeof text, "Error is: 0x%x.", status.code);
            return text;
        }
    }
}

}  // namespace platform::codesign
