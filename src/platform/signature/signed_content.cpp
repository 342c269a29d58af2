#include "platform/signature/signed_content.h"

#include "platform/signature/appended_signature.h"
#include "platform/signature/authenticode.h"
#include "platform/signature/code_signature.h"
#include "platform/signature/file_range_io.h"

namespace platform::codesign {
namespace {

// Nearly every package is signed with it; a guess the final check confirms.
const EVP_MD* likelyDigest() {
    return EVP_sha256();
}

std::optional<SignedContentPreview> previewPeImage(BoundedReader& file) {
    if (auto content = authenticodeSignedContent(file))
        return SignedContentPreview{std::move(*content), true};
    // The headers alone place the table and so every digested range.
    PeTablePlace place;
    if (!readPeTablePlace(file, place).verified()) return std::nullopt;
    return SignedContentPreview{{likelyDigest(), place.digestedRanges()}, false};
}

std::optional<SignedContentPreview> previewAppended(BoundedReader& file) {
    if (auto content = appendedSignedContent(file))
        return SignedContentPreview{std::move(*content), true};
    // The signature and its trailer are at most this long, so the data
    // reaches at least this far.
    const std::uint64_t longestTail = kMaxSignatureSize + kAppendedTrailerSize;
    if (file.size() <= longestTail) return std::nullopt;
    return SignedContentPreview{{likelyDigest(), {{0, file.size() - longestTail}}}, false};
}

}  // namespace

bool SignedContent::operator==(const SignedContent& other) const {
    const auto type = [](const EVP_MD* md) { return md ? EVP_MD_get_type(md) : NID_undef; };
    return type(digestType) == type(other.digestType) && ranges == other.ranges;
}

ContentDigester fileDigester(BoundedReader& file) {
    return [&file](const SignedContent& content) {
        return digestRanges(file, content.digestType, content.ranges);
    };
}

std::optional<SignedContentPreview> previewSignedContent(BoundedReader& partialFile) {
    // Until the first bytes are there, the form is unknown.
    if (!partialFile.read<2>(0)) return std::nullopt;
    return looksLikePeImage(partialFile) ? previewPeImage(partialFile)
                                         : previewAppended(partialFile);
}

}  // namespace platform::codesign
