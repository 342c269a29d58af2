/*
 * Checks a file's signature against the anchors file and signer pin taken from the settings, logs
 * the outcome and returns it; the bool form reduces that status to verified or not.
 */
#include <easylogging++.h>

#include "base/funtion_impl.h"
#include "base/settings.h"

namespace FuntionImpl {

platform::codesign::SignatureStatus CheckEmbeddedSignature(
    const std::string& path, const platform::codesign::ContentDigester& digester) {
    // One copy serves both policy fields, so they come from the same settings.
    const base::Settings settings = base::settings();
    platform::codesign::TrustPolicy policy;
    policy.anchorsFile = settings.trustAnchors;
    policy.signerPin = settings.signerPin;
    const auto status = platform::codesign::verifyFileSignature(path, policy, digester);
    LOG(INFO) << " VerifyEmbeddedSignature result is " << status.asLong() << ", "
              << platform::codesign::signatureMessage(status, path);
    return status;
}

bool VerifyEmbeddedSignature(const std::string& path,
                             const platform::codesign::ContentDigester& digester) {
    return CheckEmbeddedSignature(path, digester).verified();
}

}  // namespace FuntionImpl
