// The two places a signature travels in: a PE image's certificate table and
// the trailer appended to other files. Tests and the fuzzer wrap any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/signature/appended_signature.h"
#include "support/pe_builder.h"

namespace testsupport {

// File offset of the image's security directory entry.
inline std::size_t securityDirectory(const PeImage& pe) {
    return pe.dataDirectories + 4 * 8;
}

// Appends a certificate table whose one WIN_CERTIFICATE holds `signedData`
// and points the security directory entry at `securityEntry` to it.
inline void addCertificateTable(std::string& image, std::size_t securityEntry,
                                const std::string& signedData) {
    std::string table(8, '\0');
    putLe(table, 0, 8 + signedData.size(), 4);
    putLe(table, 4, 0x0200, 2);  // revision 2.0
    putLe(table, 6, 0x0002, 2);  // PKCS signed data
    table += signedData;
    table.resize((table.size() + 7) / 8 * 8, '\0');
    putLe(image, securityEntry, image.size(), 4);
    putLe(image, securityEntry + 4, table.size(), 4);
    image += table;
}

// Data, signature, the information block (key id type, signature length
// big-endian; `claimedLength` replaces the true one when not 0), the marker.
inline std::string withAppendedSignature(const std::string& data, const std::string& signature,
                                         std::uint8_t idType = 2, std::uint32_t claimedLength = 0) {
    std::string info(12, '\0');
    info[2] = static_cast<char>(idType);
    const std::uint32_t length =
        claimedLength ? claimedLength : static_cast<std::uint32_t>(signature.size());
    for (int i = 0; i < 4; ++i) info[8 + i] = static_cast<char>(length >> (24 - 8 * i));
    return data + signature + info + platform::codesign::kAppendedSignatureMarker;
}

}  // namespace testsupport
