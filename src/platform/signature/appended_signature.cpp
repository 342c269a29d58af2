#include "platform/signature/appended_signature.h"

#include <openssl/cms.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/signature/pe_signature_layout.h"
#include "platform/signature/signature_algorithms.h"

namespace platform::codesign {
namespace {

constexpr std::string_view kMarker{kAppendedSignatureMarker};
constexpr std::uint8_t kPkcs7IdType = 2;

// The information block: algorithm, hash, key id type, signer and key id
// lengths and padding are all zero for a PKCS#7 signature, except the type.
bool validInfo(const std::array<std::uint8_t, kAppendedInfoSize>& info) {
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

struct AppendedSignature {
    std::uint64_t dataLength = 0;
    CmsPtr cms;
};

SignatureStatus readAppendedSignature(BoundedReader& file, AppendedSignature& signature) {
    std::vector<std::uint8_t> marker(kMarker.size());
    if (file.size() < kMarker.size() || !file.read(file.size() - kMarker.size(), marker) ||
        !std::equal(marker.begin(), marker.end(), kMarker.begin()))
        return kNotSigned;
    const auto info = file.size() >= kAppendedTrailerSize
                          ? file.read<kAppendedInfoSize>(file.size() - kAppendedTrailerSize)
                          : std::nullopt;
    if (!info || !validInfo(*info)) return kMalformedSignature;
    const std::uint64_t signatureLength = Fields(*info, true).u32(8);
    if (signatureLength == 0 || signatureLength > kMaxSignatureSize ||
        signatureLength > file.size() - kAppendedTrailerSize)
        return kMalformedSignature;
    signature.dataLength = file.size() - kAppendedTrailerSize - signatureLength;
    std::vector<std::uint8_t> bytes(signatureLength);
    if (!file.read(signature.dataLength, bytes)) return kUnreadableFile;
    signature.cms = decodeSignature(bytes);
    return signature.cms ? kVerified : kMalformedSignature;
}

CMS_SignerInfo* onlySigner(CMS_ContentInfo* cms) {
    return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
}

// The signer's digest when it is one we accept.
const EVP_MD* signerDigest(CMS_ContentInfo* cms) {
    X509_ALGOR* digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(onlySigner(cms), nullptr, nullptr, &digestAlgorithm, nullptr);
    const ASN1_OBJECT* digestType = nullptr;
    if (digestAlgorithm) X509_ALGOR_get0(&digestType, nullptr, nullptr, digestAlgorithm);
    return digestType ? acceptedDigest(digestType) : nullptr;
}

// The chain a detached check digests the data through, built by OpenSSL
// from the signature's digest algorithms as it always is, with the signer's
// digest set to the one computed elsewhere.
BioPtr digestChain(CMS_ContentInfo* cms, const EVP_MD_CTX* dataDigest) {
    BIO* sink = BIO_new(BIO_s_null());
    if (!sink) return nullptr;
    BIO* top = CMS_dataInit(cms, sink);
    if (!top) {
        BIO_free(sink);
        return nullptr;
    }
    BioPtr chain(top);
    const int type = EVP_MD_CTX_get_type(dataDigest);
    for (BIO* md = BIO_find_type(top, BIO_TYPE_MD); md;
         md = BIO_find_type(BIO_next(md), BIO_TYPE_MD)) {
        EVP_MD_CTX* inner = nullptr;
        if (BIO_get_md_ctx(md, &inner) > 0 && inner && EVP_MD_CTX_get_type(inner) == type &&
            EVP_MD_CTX_copy_ex(inner, dataDigest) != 1)
            return nullptr;
    }
    return chain;
}

// The checks of a detached CMS verification once the signer's certificate
// is found, with the data already digested; the chain is checked below, for
// code signing rather than e-mail.
SignatureStatus verifySigner(CMS_ContentInfo* cms, const EVP_MD_CTX* dataDigest,
                             const TrustPolicy& policy) {
    CMS_SignerInfo* signer = onlySigner(cms);
    const bool attributesGood =
        CMS_signed_get_attr_count(signer) < 0 || CMS_SignerInfo_verify(signer) == 1;
    const BioPtr chain = attributesGood ? digestChain(cms, dataDigest) : nullptr;
    if (!chain || CMS_SignerInfo_verify_content(signer, chain.get()) != 1)
        return failure(kTrustBadDigest);
    const X509ListPtr signers(CMS_get0_signers(cms));
    if (sk_X509_num(signers.get()) != 1) return failure(kTrustNoSignerCert);
    const X509StackPtr certificates(CMS_get1_certs(cms));
    return verifyCodeSigner(sk_X509_value(signers.get(), 0), certificates.get(), policy,
                            policy.currentTime());
}

}  // namespace

SignatureStatus verifyAppendedSignature(BoundedReader& file, const TrustPolicy& policy,
                                        const ContentDigester& digester) {
    AppendedSignature signature;
    if (const SignatureStatus status = readAppendedSignature(file, signature); !status.verified())
        return status;
    const EVP_MD* digestType = signerDigest(signature.cms.get());
    if (!digestType) return failure(kBadAlgorithm);
    // The signer's certificate comes from the signature's own set.
    if (CMS_set1_signers_certs(signature.cms.get(), nullptr, 0) != 1)
        return failure(kTrustNoSignerCert);
    const MdContextPtr dataDigest = digester({digestType, {{0, signature.dataLength}}});
    if (!dataDigest) return kUnreadableFile;
    return verifySigner(signature.cms.get(), dataDigest.get(), policy);
}

std::optional<SignedContent> appendedSignedContent(BoundedReader& file) {
    AppendedSignature signature;
    if (!readAppendedSignature(file, signature).verified()) return std::nullopt;
    const EVP_MD* digestType = signerDigest(signature.cms.get());
    if (!digestType) return std::nullopt;
    return SignedContent{digestType, {{0, signature.dataLength}}};
}

}  // namespace platform::codesign
