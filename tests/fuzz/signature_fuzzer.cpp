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

#include "platform/signature/appended_signature.h"
#include "platform/signature/code_signature.h"
#include "support/pe_builder.h"

namespace {

platform::codesign::TrustPolicy fuzzPolicy() {
    platform::codesign::TrustPolicy policy;
    policy.systemStore = false;
    if (const char* roots = std::getenv("QH_FUZZ_ROOTS")) policy.anchorsFile = roots;
    return policy;
}

std::string inPeCertificateTable(const std::string& signedData) {
    using testsupport::putLe;
    const auto pe = testsupport::buildPe(testsupport::PeKind::Pe32, std::nullopt);
    std::string table(8, '\0');
    putLe(table, 0, 8 + signedData.size(), 4);
    putLe(table, 4, 0x0200, 2);
    putLe(table, 6, 0x0002, 2);
    table += signedData;
    table.resize((table.size() + 7) / 8 * 8, '\0');
    std::string bytes = pe.bytes;
    putLe(bytes, pe.dataDirectories + 4 * 8, bytes.size(), 4);
    putLe(bytes, pe.dataDirectories + 4 * 8 + 4, table.size(), 4);
    return bytes + table;
}

std::string appendedTo(const std::string& signature) {
    std::string info(12, '\0');
    info[2] = 2;
    for (int i = 0; i < 4; ++i)
        info[8 + i] = static_cast<char>(signature.size() >> (24 - 8 * i));
    return "fuzzed payload\n" + signature + info + platform::codesign::kAppendedSignatureMarker;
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
            file = appendedTo(rest);
            break;
    }
    std::istringstream in(file);
    platform::codesign::verifyStreamSignature(in, policy);
    return 0;
}
