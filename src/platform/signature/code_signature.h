// The signature embedded in a downloaded package: Authenticode for Windows
// PE images, an appended CMS signature for every other file.
#pragma once

#include <istream>
#include <string>

#include "platform/signature/signature_status.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

SignatureStatus verifyFileSignature(const std::string& path, const TrustPolicy& policy);
SignatureStatus verifyStreamSignature(std::istream& in, const TrustPolicy& policy);

}  // namespace platform::codesign
