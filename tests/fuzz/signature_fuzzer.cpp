// libFuzzer target for the signature readers: PE headers and certificate
// tables, Authenticode SignedData, timestamps and appended CMS trailers.
// QH_FUZZ_ROOTS may name a PEM file of roots so that chains can be built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/signature/code_signature.h"

namespace {

platform::codesign::TrustPolicy fuzzPolicy() {
    platform::codesign::TrustPolicy policy;
    policy.systemStore = false;
    if (const char* roots = std::getenv("QH_FUZZ_ROOTS")) policy.anchorsFile = roots;
    return policy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const platform::codesign::TrustPolicy policy = fuzzPolicy();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    platform::codesign::verifyStreamSignature(in, policy);
    return 0;
}
