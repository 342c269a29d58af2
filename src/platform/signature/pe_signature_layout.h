// Where a PE image keeps its Authenticode signature, and which bytes its
// image digest covers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/signature/signature_status.h"

namespace platform::codesign {

// A signature larger than this is not read; real ones are a few KiB.
inline constexpr std::uint64_t kMaxSignatureSize = 4 * 1024 * 1024;

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    bool operator==(const ByteRange&) const = default;
};

struct PeSignatureLayout {
    // The image digest covers the file except the checksum field, the
    // certificate table's directory entry and the table, which ends the file.
    std::vector<ByteRange> digestedRanges;
    // The DER PKCS#7 SignedData of the table's only WIN_CERTIFICATE.
    std::vector<std::uint8_t> signedData;
};

// Where the certificate table lies, learned from the headers alone.
struct PeTablePlace {
    std::uint64_t checkSumOffset = 0;
    std::uint64_t entryOffset = 0;  // the security directory entry
    std::uint64_t tableOffset = 0;
    std::uint64_t tableSize = 0;

    std::vector<ByteRange> digestedRanges() const;
};

// kUnknownForm when the headers are unusable, kNotSigned without a table,
// kMalformedSignature when the table does not close the file after the
// headers or has an impossible size.
SignatureStatus readPeTablePlace(BoundedReader& file, PeTablePlace& place);

// Reads the layout of a PE image. kUnknownForm when the headers are unusable,
// kNotSigned without a certificate table, kMalformedSignature when the table
// is inconsistent: past the end of the file, followed by other data, holding
// more than one certificate or one of another kind.
SignatureStatus readPeSignatureLayout(BoundedReader& file, PeSignatureLayout& layout);

}  // namespace platform::codesign
