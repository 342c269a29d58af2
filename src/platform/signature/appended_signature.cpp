#include "platform/signature/appended_signature.h"

#include <openssl/cms.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/signature/file_range_io.h"
#include "platform/signature/pe_signature_layout.h"
#include "platform/signature/signature_algorithms.h"

namespace platform::codesign {
namespace {

constexpr std::string_view kMarker{kAppendedSignatureMarker};
constexpr std::uint64_t kInfoSize = 12;
constexpr std::uint8_t kPkcs7IdType = 2;

// The information block: algorithm, hash, key id type, signer and key id
// lengths and padding are all zero for a PKCS#7 signature, except the type.
bool validInfo(const std::array<std::uint8_t, kInfoSize>& info) {
    for (std::size_t i = 0; i < 8; ++i) {
        if (i != 2 && info[i] != 0) return false;
    }
    return info[2] == kPkcs7IdType;
}

CmsPtr decodeSignature(const std::vector<std::uint8_t>& bytes) {
    const unsigned char* cursor = bytes.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(bytes.size())));
    if (!cms || cursor != bytes.data() + bytes.size() ||
        OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data)
        return nullptr;
    // Detached: the signed data is the file before the signature.
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || *content || sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        return nullptr;
    return cms;
}

SignatureStatus verifyDecoded(BoundedReader& file, std::uint64_t dataLength, CMS_ContentInfo* cms,
                              const TrustPolicy& policy) {
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
    X509_ALGOR* digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digestAlgorithm, nullptr);
    const ASN1_OBJECT* digestType = nullptr;
    if (digestAlgorithm) X509_ALGOR_get0(&digestType, nullptr, nullptr, digestAlgorithm);
    if (!digestType || !acceptedDigest(digestType)) return failure(kBadAlgorithm);

    const BioPtr data = openFilePrefixBio(file, dataLength);
    if (!data) return kUnreadableFile;
    // The chain is checked below, for code signing rather than e-mail.
    if (CMS_verify(cms, nullptr, nullptr, data.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        const bool noSigner =
            ERR_GET_REASON(ERR_peek_last_error()) == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND;
        return failure(noSigner ? kTrustNoSignerCert : kTrustBadDigest);
    }
    const X509ListPtr signers(CMS_get0_signers(cms));
    if (sk_X509_num(signers.get()) != 1) return failure(kTrustNoSignerCert);
    const X509StackPtr certificates(CMS_get1_certs(cms));
    return verifyCodeSigner(sk_X509_value(signers.get(), 0), certificates.get(), policy,
                            policy.currentTime());
}

}  // namespace

SignatureStatus verifyAppendedSignature(BoundedReader& file, const TrustPolicy& policy) {
    const std::uint64_t trailer = kInfoSize + kMarker.size();
    std::vector<std::uint8_t> marker(kMarker.size());
    if (file.size() < kMarker.size() || !file.read(file.size() - kMarker.size(), marker) ||
        !std::equal(marker.begin(), marker.end(), kMarker.begin()))
        return kNotSigned;
    const auto info =
        file.size() >= trailer ? file.read<kInfoSize>(file.size() - trailer) : std::nullopt;
    if (!info || !validInfo(*info)) return kMalformedSignature;
    const std::uint64_t signatureLength = Fields(*info, true).u32(8);
    if (signatureLength == 0 || signatureLength > kMaxSignatureSize ||
        signatureLength > file.size() - trailer)
        return kMalformedSignature;
    const std::uint64_t dataLength = file.size() - trailer - signatureLength;
    std::vector<std::uint8_t> signature(signatureLength);
    if (!file.read(dataLength, signature)) return kUnreadableFile;

    const CmsPtr cms = decodeSignature(signature);
    return cms ? verifyDecoded(file, dataLength, cms.get(), policy) : kMalformedSignature;
}

}  // namespace platform::codesign
