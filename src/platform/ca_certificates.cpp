/*
 * Looks for CA certificates first in two environment variables, then in a fixed table of paths
 * below a root folder, and gives back the first hit with a label of its origin. The two
 * process-wide getters run that same search and differ only in the environment lookup they pass
 * in. Each keeps its result in a function-local static, so later changes to the variables or the
 * disk go unnoticed.
 */
#include "platform/ca_certificates.h"

#include <array>

namespace platform {

namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* origin;
    const char* file;       // relative to the root
    const char* directory;  // relative to the root; "" for none
};

// In the order they are tried. The Debian bundle's path is also Alpine's.
constexpr std::array kLayouts{
    Layout{"Debian, Ubuntu", "etc/ssl/certs/ca-certificates.crt", "etc/ssl/certs"},
    Layout{"Fedora, RHEL", "etc/pki/tls/certs/ca-bundle.crt", ""},
    Layout{"Fedora, RHEL", "etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", ""},
    Layout{"openSUSE", "etc/ssl/ca-bundle.pem", "etc/ssl/certs"},
    Layout{"openSUSE", "var/lib/ca-certificates/ca-bundle.pem", "etc/ssl/certs"},
    Layout{"Alpine", "etc/ssl/cert.pem", ""},
};

// The error_code overload does not throw, so a path that cannot be examined counts as absent and
// the search goes on.
bool isFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool isFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// One usable variable is enough. If SSL_CERT_FILE names a missing file but SSL_CERT_DIR an
// existing folder, the result has the directory alone, and the table of layouts is not consulted.
std::optional<CaCertificates> fromEnvironment(const EnvironmentLookup& environment) {
    CaCertificates found;
    found.origin = "SSL_CERT_FILE, SSL_CERT_DIR";
    const auto file = environment("SSL_CERT_FILE");
    if (file && !file->empty() && isFile(*file)) found.file = *file;
    const auto directory = environment("SSL_CERT_DIR");
    if (directory && !directory->empty() && isFolder(*directory)) found.directory = *directory;
    if (found.file.empty() && found.directory.empty()) return std::nullopt;
    return found;
}

}  // namespace

std::optional<CaCertificates> findCaCertificates(const EnvironmentLookup& environment,
                                                 const fs::path& root) {
    if (auto chosen = fromEnvironment(environment)) return chosen;
    for (const Layout& layout : kLayouts) {
        // The table's paths have no leading slash: operator/ would drop root in front of an
        // absolute path.
        const fs::path file = root / layout.file;
        if (!isFile(file)) continue;
        CaCertificates found{file, {}, layout.origin};
        // The folder only adds to a bundle already found; a layout with a folder but no bundle has
        // been skipped above.
        if (*layout.directory != '\0' && isFolder(root / layout.directory))
            found.directory = root / layout.directory;
        return found;
    }
    return std::nullopt;
}

const std::optional<CaCertificates>& tlsCaCertificates() {
    static const std::optional<CaCertificates> found = findCaCertificates(processEnvironment());
    return found;
}

const std::optional<CaCertificates>& codeSigningCaCertificates() {
    // This lookup answers nothing for every name, so fromEnvironment fails and the table decides
    // alone.
    static const std::optional<CaCertificates> found =
        findCaCertificates([](const std::string&) { return std::optional<std::string>(); });
    return found;
}

std::string describe(const std::optional<CaCertificates>& certificates) {
    if (!certificates) return "no CA certificates found";
    // Appended piece by piece: GCC 12 at -O3 warns falsely about " " + path.
    std::string text = certificates->origin;
    text += ':';
    // With both paths set the text reads "openSUSE: /etc/ssl/ca-bundle.pem /etc/ssl/certs"; an
    // empty path leaves no gap.
    for (const auto* path : {&certificates->file, &certificates->directory}) {
        if (path->empty()) continue;
        text += ' ';
        text += path->string();
    }
    return text;
}

}  // namespace platform
