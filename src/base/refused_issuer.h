// Who issued the certificate a TLS handshake refused, so that the failure
// can name it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace base {

// Makes the handle's TLS handshakes remember the refused certificate's issuer
// on the calling thread.
CURLcode watchRefusedIssuer(CURL* handle);

// The issuer's common name (or whole name) from this thread's last refused
// handshake since forgetRefusedIssuer; empty for none.
std::string refusedIssuer();
void forgetRefusedIssuer();

}  // namespace base
