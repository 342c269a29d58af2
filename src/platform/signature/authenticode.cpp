/*
 * Checks the Authenticode signature of a PE image in two stages, parsing and then judging.
 * parseAuthenticode reads the layout, decodes the PKCS#7 message and takes the expected image
 * digest from its content; it proves nothing cryptographically. The digest type and byte ranges
 * found there tell the digester what to compute, so parsing has to come first. verifyParsed then
 * follows a chain of bindings: the file to the image digest, the content holding that digest to
 * the signer's attributes, the attributes to the signer's key, and the signer's certificate to the
 * policy. The first link that fails decides the status.
 */
#include "platform/signature/authenticode.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

#include "platform/signature/authenticode_timestamp.h"
#include "platform/signature/file_range_io.h"
#include "platform/signature/pe_signature_layout.h"
#include "platform/signature/signature_algorithms.h"

namespace platform::codesign {
namespace {

// Compared twice: with the message's own content type in parseAuthenticode, and with the
// contentType attribute the signer signed in verifySignerInfo.
constexpr char kSpcIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kSpcPeImageDataOid[] = "1.3.6.1.4.1.311.2.1.15";
constexpr char kLifetimeSigningOid[] = "1.3.6.1.4.1.311.10.3.13";

// The last argument of OBJ_obj2txt asks for dotted digits even when OpenSSL has a name for the
// OID. An OID too long for the buffer is cut off at 95 characters, which still cannot equal one of
// the short constants above. A null object matches nothing.
bool hasOid(const ASN1_OBJECT* object, const char* oid) {
    char text[96];
    return object && OBJ_obj2txt(text, sizeof text, object, 1) > 0 && std::strcmp(text, oid) == 0;
}

struct DerElement {
    int tag = 0;
    const unsigned char* content = nullptr;
    long length = 0;

    const unsigned char* end() const { return content + length; }
};

// Reads one definite-length universal element at `cursor`, which moves past it.
bool readElement(const unsigned char*& cursor, const unsigned char* limit, DerElement& element) {
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    // ASN1_get_object moves `cursor` past the tag and length, so it stands on the content
    // afterwards. Bit 0x80 of the result reports a bad header or a length that runs past `limit`;
    // bit 0x01 reports an indefinite length, for which `length` could not be used to find the end.
    const int info = ASN1_get_object(&cursor, &length, &tag, &tagClass, limit - cursor);
    if ((info & 0x80) || (info & 0x01) || tagClass != V_ASN1_UNIVERSAL) return false;
    element = {tag, cursor, length};
    cursor += length;
    return true;
}

// SpcIndirectDataContent: the PE image data and the image digest.
struct IndirectData {
    // Null when the algorithm is not an accepted one. parseIndirectData still succeeds then, and
    // parseAuthenticode turns the null into kBadAlgorithm.
    const EVP_MD* imageDigestType = nullptr;
    std::vector<std::uint8_t> imageDigest;
    // The signer's message digest covers the sequence's content octets only.
    const unsigned char* signedBytes = nullptr;
    long signedLength = 0;
};

// Walks the two members of the outer sequence, the typed data and the DigestInfo, and demands that
// they fill it exactly. `parsed` is written only once everything has been accepted, and its
// signedBytes point into `der`, which must therefore outlive it.
bool parseIndirectData(const ASN1_STRING* der, IndirectData& parsed) {
    const unsigned char* cursor = der->data;
    DerElement whole;
    if (!readElement(cursor, der->data + der->length, whole) || whole.tag != V_ASN1_SEQUENCE ||
        cursor != der->data + der->length)
        return false;
    cursor = whole.content;
    DerElement data;
    if (!readElement(cursor, whole.end(), data) || data.tag != V_ASN1_SEQUENCE) return false;
    // The OID is read through a cursor of its own, because `cursor` already stands past the first
    // member, on the DigestInfo.
    const unsigned char* typeDer = data.content;
    const AsnObjectPtr type(d2i_ASN1_OBJECT(nullptr, &typeDer, data.length));
    if (!hasOid(type.get(), kSpcPeImageDataOid)) return false;

    // X509_SIG has the same form as a DigestInfo: an algorithm identifier followed by an octet
    // string.
    const X509SigPtr digestInfo(d2i_X509_SIG(nullptr, &cursor, whole.end() - cursor));
    if (!digestInfo || cursor != whole.end()) return false;
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    X509_SIG_get0(digestInfo.get(), &algorithm, &digest);
    parsed.imageDigestType = acceptedDigest(algorithm->algorithm);
    parsed.imageDigest.assign(digest->data, digest->data + digest->length);
    // Starts after the tag and length octets: a sequence headed by 30 4C is digested from its
    // third byte, for 76 bytes.
    parsed.signedBytes = whole.content;
    parsed.signedLength = whole.length;
    return true;
}

// The signed attributes name the content type and carry its digest; the
// signature covers them.
SignatureStatus verifySignerInfo(PKCS7_SIGNER_INFO* signer, X509* certificate,
                                 const IndirectData& content) {
    // The signer's digest algorithm serves both the content digest and the signature below. It is
    // chosen separately from the image digest's algorithm, so the two may differ.
    const EVP_MD* type = acceptedDigest(signer->digest_alg->algorithm);
    if (!type) return failure(kBadAlgorithm);
    const ASN1_TYPE* contentType = PKCS7_get_signed_attribute(signer, NID_pkcs9_contentType);
    const ASN1_TYPE* messageDigest = PKCS7_get_signed_attribute(signer, NID_pkcs9_messageDigest);
    if (!contentType || contentType->type != V_ASN1_OBJECT ||
        !hasOid(contentType->value.object, kSpcIndirectDataOid) || !messageDigest ||
        messageDigest->type != V_ASN1_OCTET_STRING)
        return kMalformedSignature;
    const ASN1_OCTET_STRING* expected = messageDigest->value.octet_string;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(content.signedBytes, static_cast<std::size_t>(content.signedLength), digest,
                   &digestLength, type, nullptr) != 1)
        return failure(kBadAlgorithm);
    // The lengths are compared first so that memcmp never reads past a shorter attribute value.
    if (static_cast<unsigned int>(expected->length) != digestLength ||
        std::memcmp(expected->data, digest, digestLength) != 0)
        return failure(kTrustBadDigest);

    unsigned char* attributes = nullptr;
    // Inside the message the attributes carry an implicit context tag, but the signature is made
    // over their encoding as a SET OF. PKCS7_ATTR_VERIFY produces that tag and keeps the received
    // order; sorting the attributes again could change the signed bytes. OpenSSL allocates the
    // buffer, which is why it is freed below whatever the outcome.
    const int attributesLength = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(signer->auth_attr),
                                               &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    const MdContextPtr context(EVP_MD_CTX_new());
    const bool signatureGood =
        attributesLength > 0 && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, type, nullptr,
                             X509_get0_pubkey(certificate)) == 1 &&
        EVP_DigestVerify(context.get(), signer->enc_digest->data,
                         static_cast<std::size_t>(signer->enc_digest->length), attributes,
                         static_cast<std::size_t>(attributesLength)) == 1;
    OPENSSL_free(attributes);
    return signatureGood ? kVerified : failure(kBadSignature);
}

// Without an extended key usage extension `usages` is null, its count is -1 and the loop does not
// run, so the answer is false.
bool hasLifetimeSigningUsage(X509* certificate) {
    const OpenSslPtr<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free> usages(
        static_cast<EXTENDED_KEY_USAGE*>(
            X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr)));
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
        if (hasOid(sk_ASN1_OBJECT_value(usages.get(), i), kLifetimeSigningOid)) return true;
    }
    return false;
}

// Decodes the SignedData; only zero padding to the next 8 bytes may follow it.
Pkcs7Ptr decodeSignedData(const std::vector<std::uint8_t>& bytes) {
    // d2i_PKCS7 moves `cursor` to the end of what it decoded, which is how the padding after the
    // message is found.
    const unsigned char* cursor = bytes.data();
    Pkcs7Ptr signedData(d2i_PKCS7(nullptr, &cursor, static_cast<long>(bytes.size())));
    // The grammar lets a SignedData, and its content, be left out.
    if (!signedData || !PKCS7_type_is_signed(signedData.get()) || !signedData->d.sign ||
        !signedData->d.sign->contents)
        return nullptr;
    const auto rest = bytes.begin() + (cursor - bytes.data());
    // A message of 1021 bytes may be followed by three zero bytes, up to 1024. Eight or more bytes
    // are refused even if all are zero, since alignment never needs that many.
    if (bytes.end() - rest >= 8 || std::any_of(rest, bytes.end(), [](auto b) { return b != 0; }))
        return nullptr;
    return signedData;
}

// The signature's parts a check and a digest plan both need.
struct ParsedAuthenticode {
    PeSignatureLayout layout;
    // Owns the memory that content.signedBytes points into, so it has to live as long as `content`
    // is used.
    Pkcs7Ptr signedData;
    IndirectData content;
};

// Fills `parsed` step by step, so its contents are complete only when the result is verified,
// which here means well formed and of an accepted digest type. No digest or signature has been
// checked at that point.
SignatureStatus parseAuthenticode(BoundedReader& file, ParsedAuthenticode& parsed) {
    if (const SignatureStatus status = readPeSignatureLayout(file, parsed.layout);
        !status.verified())
        return status;
    parsed.signedData = decodeSignedData(parsed.layout.signedData);
    if (!parsed.signedData) return kMalformedSignature;
    const PKCS7* contents = parsed.signedData->d.sign->contents;
    // OpenSSL does not know this content type as one of its own PKCS#7 kinds, so it leaves the
    // content as a generic ASN.1 value in d.other.
    if (!contents || !hasOid(contents->type, kSpcIndirectDataOid) || !contents->d.other ||
        contents->d.other->type != V_ASN1_SEQUENCE ||
        !parseIndirectData(contents->d.other->value.sequence, parsed.content))
        return kMalformedSignature;
    // verifyParsed relies on this count when it takes the signer at index 0.
    if (sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(parsed.signedData.get())) != 1)
        return kMalformedSignature;
    if (!parsed.content.imageDigestType) return failure(kBadAlgorithm);
    return kVerified;
}

// Expects `parsed` from a successful parseAuthenticode and an open digest of exactly its ranges,
// made with its digest type.
SignatureStatus verifyParsed(const ParsedAuthenticode& parsed, const EVP_MD_CTX* imageDigest,
                             const TrustPolicy& policy) {
    if (digestValue(imageDigest) != parsed.content.imageDigest) return failure(kTrustBadDigest);

    PKCS7* signedData = parsed.signedData.get();
    // Looks the signer's certificate up among those in the message. The list borrows its
    // certificates from signedData, so the handle frees only the list. A failed lookup gives a
    // null list, whose count of -1 ends in kTrustNoSignerCert.
    const X509ListPtr signers(PKCS7_get0_signers(signedData, nullptr, 0));
    if (sk_X509_num(signers.get()) != 1) return failure(kTrustNoSignerCert);
    X509* certificate = sk_X509_value(signers.get(), 0);
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(signedData), 0);
    if (const SignatureStatus status = verifySignerInfo(signer, certificate, parsed.content);
        !status.verified())
        return status;

    // A lifetime-signing certificate's signatures end with it, timestamp or not.
    const std::time_t when = hasLifetimeSigningUsage(certificate)
                                 ? policy.currentTime()
                                 : verifiedTimestamp(signer, policy).value_or(policy.currentTime());
    // `when` is the stamped time only if the signer lacks the lifetime-signing usage and its
    // timestamp verified. Otherwise it is the policy's current time, so a bad timestamp does not
    // fail the signature by itself but takes away its benefit.
    return verifyCodeSigner(certificate, signedData->d.sign->cert, policy, when);
}

}  // namespace

SignatureStatus verifyAuthenticode(BoundedReader& file, const TrustPolicy& policy,
                                   const ContentDigester& digester) {
    ParsedAuthenticode parsed;
    if (const SignatureStatus status = parseAuthenticode(file, parsed); !status.verified())
        return status;
    // The digester gets the type and ranges the signature dictates. A null result is reported as
    // an unreadable file, not as a digest mismatch.
    const MdContextPtr imageDigest =
        digester({parsed.content.imageDigestType, parsed.layout.digestedRanges});
    if (!imageDigest) return kUnreadableFile;
    return verifyParsed(parsed, imageDigest.get(), policy);
}

// Tells what would have to be digested, not that the signature is valid. Every parse failure, from
// an unsigned image to an unaccepted algorithm, gives nothing.
std::optional<SignedContent> authenticodeSignedContent(BoundedReader& file) {
    ParsedAuthenticode parsed;
    if (!parseAuthenticode(file, parsed).verified()) return std::nullopt;
    return SignedContent{parsed.content.imageDigestType, parsed.layout.digestedRanges};
}

}  // namespace platform::codesign
