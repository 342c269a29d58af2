// libFuzzer target for the signature readers: PE headers and certificate
// tables, Authenticode SignedData, timestamps and appended CMS trailers.
// The first byte picks how the rest is used: as a whole file, as the
// SignedData in a well-formed PE certificate table, or as an appended CMS
// signature; the last two reach the DER decoders on every run.
// QH_FUZZ_ROOTS may name a PEM file of roots so that chains can be built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/signature/code_signature.h"
#include "support/signed_containers.h"

namespace {

platform::codesign::TrustPolicy fuzzPolicy() {
    platform::codesign::TrustPolicy policy;
    policy.systemStore = std::nullopt;
    if (const char* roots = std::getenv("QH_FUZZ_ROOTS")) policy.anchorsFile = roots;
    return policy;
}

std::string inPeCertificateTable(const std::string& signedData) {
    const auto pe = testsupport::buildPe(testsupport::PeKind::Pe32, std::nullopt);
    std::string image = pe.bytes;
    testsupport::addCertificateTable(image, testsupport::securityDirectory(pe), signedData);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const platform::codesign::TrustPolicy policy = fuzzPolicy();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    switch (data[0] % 3) {
        case 0:
            file = rest;
            break;
        case 1:
            file = inPeCertificateTable(rest);
            break;
        default:
            file = testsupport::withAppendedSignature("fuzzed payload\n", rest);
            break;
    }
    std::istringstream in(file);
    platform::codesign::verifyStreamSignature(in, policy);
    return 0;
}
