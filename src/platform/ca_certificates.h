// Where the system keeps the certificate authorities it trusts. Each family
// of distributions has its own place, so both the TLS connections and the
// code-signature checks look them up here instead of at one built-in path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace platform {

struct CaCertificates {
    std::filesystem::path file;       // a PEM bundle; empty when there is none
    std::filesystem::path directory;  // a folder of hashed certificates; empty when none
    std::string origin;               // where the choice came from, for the log
};

// SSL_CERT_FILE and SSL_CERT_DIR when either is set and names something that
// exists (as OpenSSL honours them); otherwise the first of the usual
// layouts (Debian and Ubuntu, Fedora and RHEL, openSUSE, Alpine) whose
// bundle exists below root. Nothing when none is found.
std::optional<CaCertificates> findCaCertificates(const EnvironmentLookup& environment,
                                                 const std::filesystem::path& root = "/");

// The process's answers, each looked up once. TLS connections honour
// SSL_CERT_FILE and SSL_CERT_DIR; the code-signature check does not: the
// environment must not widen what the installer lets run, as release builds
// ignore QH_TRUST_ANCHORS from it too.
const std::optional<CaCertificates>& tlsCaCertificates();
const std::optional<CaCertificates>& codeSigningCaCertificates();

// "Fedora, RHEL: /etc/pki/tls/certs/ca-bundle.crt" and the like; a line
// saying none was found for nothing.
std::string describe(const std::optional<CaCertificates>& certificates);

}  // namespace platform
