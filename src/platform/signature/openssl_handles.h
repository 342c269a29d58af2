// Owning handles for the OpenSSL objects the signature checks use.
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace platform::codesign {

// The free function is part of the type, so the deleter holds no state and a handle is normally no
// larger than a raw pointer. unique_ptr calls it only for a non-null object.
template <auto Free>
struct OpenSslDeleter {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

template <typename T, auto Free>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter<Free>>;

using BioPtr = OpenSslPtr<BIO, BIO_free_all>;
using CmsPtr = OpenSslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using MdContextPtr = OpenSslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using Pkcs7Ptr = OpenSslPtr<PKCS7, PKCS7_free>;
using TstInfoPtr = OpenSslPtr<TS_TST_INFO, TS_TST_INFO_free>;
using TsVerifyContextPtr = OpenSslPtr<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;
using X509SigPtr = OpenSslPtr<X509_SIG, X509_SIG_free>;
using X509StorePtr = OpenSslPtr<X509_STORE, X509_STORE_free>;
using X509StoreContextPtr = OpenSslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;
using AsnObjectPtr = OpenSslPtr<ASN1_OBJECT, ASN1_OBJECT_free>;

inline void freeX509Stack(STACK_OF(X509) * certs) {
    // Releases one reference to each certificate and then the stack itself, so it fits only stacks
    // that own their elements.
    sk_X509_pop_free(certs, X509_free);
}
using X509StackPtr = OpenSslPtr<STACK_OF(X509), freeX509Stack>;
// A list of certificates it does not own.
inline void freeX509List(STACK_OF(X509) * certs) {
    // Frees the stack alone. Lists from PKCS7_get0_signers need this, since their certificates
    // belong to the message and would otherwise be released twice.
    sk_X509_free(certs);
}
using X509ListPtr = OpenSslPtr<STACK_OF(X509), freeX509List>;

}  // namespace platform::codesign
