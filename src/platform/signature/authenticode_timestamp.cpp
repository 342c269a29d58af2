/*
 * Finds the RFC 3161 token among a signer's unsigned attributes, decodes it and returns its time
 * only if the token verifies. The time is read from the token before verification, because the
 * authority's chain is judged at that very time. Each failure along the way ends in an empty
 * result, with no reason given.
 */
#include "platform/signature/authenticode_timestamp.h"

#include <openssl/objects.h>
#include <openssl/ts.h>

#include <utility>

namespace platform::codesign {
namespace {

constexpr char kRfc3161TimestampOid[] = "1.3.6.1.4.1.311.3.3.1";

// The timestamp attribute among the signer's unsigned attributes, if any.
X509_ATTRIBUTE* findTimestampAttribute(PKCS7_SIGNER_INFO* signer) {
    const AsnObjectPtr oid(OBJ_txt2obj(kRfc3161TimestampOid, 1));
    // The search starts before the first attribute, at -1, and yields the first match. A failed
    // OID conversion is folded into the same negative index as a missing attribute.
    const int index = oid ? X509at_get_attr_by_OBJ(signer->unauth_attr, oid.get(), -1) : -1;
    return index < 0 ? nullptr : X509at_get_attr(signer->unauth_attr, index);
}

Pkcs7Ptr decodeToken(X509_ATTRIBUTE* attribute) {
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
    if (!value || value->type != V_ASN1_SEQUENCE) return nullptr;
    const unsigned char* der = value->value.sequence->data;
    Pkcs7Ptr token(d2i_PKCS7(nullptr, &der, value->value.sequence->length));
    return token && PKCS7_type_is_signed(token.get()) ? std::move(token) : nullptr;
}

bool verifyToken(PKCS7* token, PKCS7_SIGNER_INFO* signer, const TrustPolicy& policy,
                 std::time_t stamped) {
    const TsVerifyContextPtr context(TS_VERIFY_CTX_new());
    X509StorePtr store = makeTrustStore(policy, stamped);
    BioPtr imprinted(BIO_new_mem_buf(signer->enc_digest->data, signer->enc_digest->length));
    // Checked before either release() below, so that on failure the handles still free what was
    // created.
    if (!context || !store || !imprinted) return false;
    // The context owns what it is given.
    TS_VERIFY_CTX_set_store(context.get(), store.release());
    TS_VERIFY_CTX_set_data(context.get(), imprinted.release());
    // TS_VFY_DATA hashes the signer's signature value and compares it with the token's imprint,
    // which ties the token to this signature. Without it a genuine token made for other data would
    // pass.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
    return TS_RESP_verify_token(context.get(), token) == 1;
}

}  // namespace

std::optional<std::time_t> verifiedTimestamp(PKCS7_SIGNER_INFO* signer, const TrustPolicy& policy) {
    X509_ATTRIBUTE* attribute = findTimestampAttribute(signer);
    if (!attribute) return std::nullopt;
    const Pkcs7Ptr token = decodeToken(attribute);
    const TstInfoPtr info(token ? PKCS7_to_TS_TST_INFO(token.get()) : nullptr);
    std::tm stampedTm{};
    std::optional<std::time_t> stamped;
    // timegm reads the fields as UTC, as ASN.1 times are given; mktime would shift the result by
    // the local time zone.
    if (info && ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &stampedTm) == 1 &&
        verifyToken(token.get(), signer, policy, timegm(&stampedTm)))
        stamped = timegm(&stampedTm);
    return stamped;
}

}  // namespace platform::codesign
