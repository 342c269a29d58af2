// The signature embedded in a downloaded package: Authenticode for Windows
// PE images, an appended CMS signature for every other file.
#pragma once

#include <istream>
#include <string>

#include "platform/signature/signature_status.h"
#include "platform/signature/signed_content.h"
#include "platform/signature/trust_policy.h"

namespace platform::codesign {

// Without a digester the signed content is digested from the file itself.
SignatureStatus verifyFileSignature(const std::string& path, const TrustPolicy& policy,
                                    const ContentDigester& digester = {});
SignatureStatus verifyStreamSignature(std::istream& in, const TrustPolicy& policy,
                                      const ContentDigester& digester = {});

// Whether the file is judged as a PE image: "MZ" opens every one.
bool looksLikePeImage(BoundedReader& file);

}  // namespace platform::codesign
