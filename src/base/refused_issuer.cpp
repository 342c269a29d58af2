#include "base/refused_issuer.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace base {
namespace {

thread_local std::string t_refusedIssuer;

struct Utf8Free {
    void operator()(unsigned char* text) const { OPENSSL_free(text); }
};

std::string nameText(const X509_NAME* name) {
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(
            &utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        const std::unique_ptr<unsigned char, Utf8Free> owned(utf8);
        if (length > 0) return std::string(reinterpret_cast<const char*>(utf8), length);
    }
    char line[256] = {};
    X509_NAME_oneline(name, line, sizeof line);
    return line;
}

int rememberRefusal(int preverified, X509_STORE_CTX* store) {
    if (preverified == 0 && t_refusedIssuer.empty()) {
        if (const X509* cert = X509_STORE_CTX_get_current_cert(store))
            t_refusedIssuer = nameText(X509_get_issuer_name(cert));
    }
    return preverified;
}

// libcurl has set the verification mode already; only the callback is added.
CURLcode addVerifyCallback(CURL*, void* context, void*) {
    auto* ctx = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), rememberRefusal);
    return CURLE_OK;
}

}  // namespace

CURLcode watchRefusedIssuer(CURL* handle) {
    const CURLcode result = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, addVerifyCallback);
    // A libcurl built on another TLS library cannot say; the cause is still named.
    return result == CURLE_NOT_BUILT_IN || result == CURLE_UNKNOWN_OPTION ? CURLE_OK : result;
}

std::string refusedIssuer() { return t_refusedIssuer; }

void forgetRefusedIssuer() { t_refusedIssuer.clear(); }

}  // namespace base
