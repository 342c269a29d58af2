/*
 * Locates the certificate table of a PE image, checks its shape and extracts the signature
 * together with the ranges the image digest covers. readPeTablePlace works from the headers and
 * the file size alone; readPeSignatureLayout builds on it and reads the table itself. The checks
 * together ensure that bytes left out of the digest at the end of the file are one certificate and
 * its zero padding.
 */
#include "platform/signature/pe_signature_layout.h"

#include <algorithm>

#include "platform/pe_headers.h"

namespace platform::codesign {
namespace {

constexpr std::uint64_t kCertificateHeader = 8;  // dwLength, wRevision, wCertificateType
constexpr std::uint16_t kRevision2 = 0x0200;
constexpr std::uint16_t kPkcsSignedData = 0x0002;

// Rounds up to a multiple of 8: 1021 becomes 1024, and 1024 stays.
std::uint64_t alignedTo8(std::uint64_t value) {
    return (value + 7) & ~std::uint64_t{7};
}

}  // namespace

// The gaps between the ranges are the 4-byte checksum and the 8-byte directory entry. With the
// checksum at 216, the entry at 296 and the table at 4096 the ranges are 0 to 216, 220 to 296 and
// 304 to 4096. The subtractions are unsigned, so the fields must lie in that order.
std::vector<ByteRange> PeTablePlace::digestedRanges() const {
    return {{0, checkSumOffset},
            {checkSumOffset + 4, entryOffset - (checkSumOffset + 4)},
            {entryOffset + 8, tableOffset - (entryOffset + 8)}};
}

SignatureStatus readPeTablePlace(BoundedReader& file, PeTablePlace& place) {
    const auto headers = readPeHeaders(file);
    if (!headers) return kUnknownForm;
    // The headers list too few directories to include the security entry.
    if (headers->directoryCount <= kPeSecurityDirectory) return kNotSigned;
    const std::uint64_t entryOffset = headers->directoryOffset(kPeSecurityDirectory);
    const auto entry = file.read<8>(entryOffset);
    if (!entry) return kUnknownForm;
    // The security directory holds a file offset, not an address.
    const std::uint64_t tableOffset = Fields(*entry, false).u32(0);
    const std::uint64_t tableSize = Fields(*entry, false).u32(4);
    // Only a wholly zero entry means unsigned. If just one field is zero, the checks below report
    // a malformed signature.
    if (tableOffset == 0 && tableSize == 0) return kNotSigned;

    // The table must close the file, after the headers it is excluded from.
    if (tableOffset < entryOffset + 8 || tableSize < kCertificateHeader ||
        tableSize > kMaxSignatureSize || !file.contains(tableOffset, tableSize) ||
        tableOffset + tableSize != file.size())
        return kMalformedSignature;
    place = {headers->checkSumOffset(), entryOffset, tableOffset, tableSize};
    return kVerified;
}

SignatureStatus readPeSignatureLayout(BoundedReader& file, PeSignatureLayout& layout) {
    PeTablePlace place;
    if (const SignatureStatus status = readPeTablePlace(file, place); !status.verified())
        return status;
    // The size was limited to between 8 bytes and kMaxSignatureSize above, so the allocation is
    // bounded and the header fields read below are present.
    std::vector<std::uint8_t> table(place.tableSize);
    if (!file.read(place.tableOffset, table)) return kUnreadableFile;
    const Fields certificate(table, false);
    // Counts the 8-byte header but not necessarily the padding. Rounded up it must equal the table
    // size, which leaves no room for a second certificate: a length of 1021 fits only a table of
    // 1024.
    const std::uint64_t length = certificate.u32(0);
    if (certificate.u16(4) != kRevision2 || certificate.u16(6) != kPkcsSignedData ||
        length <= kCertificateHeader || length > place.tableSize ||
        alignedTo8(length) != place.tableSize)
        return kMalformedSignature;
    // Bytes the digest skips may hold nothing but zero padding.
    if (std::any_of(table.begin() + static_cast<std::ptrdiff_t>(length), table.end(),
                    [](std::uint8_t byte) { return byte != 0; }))
        return kMalformedSignature;

    layout.signedData.assign(table.begin() + kCertificateHeader,
                             table.begin() + static_cast<std::ptrdiff_t>(length));
    layout.digestedRanges = place.digestedRanges();
    return kVerified;
}

}  // namespace platform::codesign
