// Where the system's certificate authorities are found: each distribution's
// layout below a fake root, the order among them, and the variables OpenSSL
// honours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ca_certificates.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the search for the system's certificate bundle and folder. Each layout is built below a
// temporary root that is passed to the search, so the machine's own certificates play no part. The
// lookup made here stands in for the environment: it holds its own copy of the variables, and a
// name not in it counts as unset, which differs from set but empty. The last test puts the OpenSSL
// variables against a root that also has a Debian bundle, to show when they win and when the
// search falls back.
platform::EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

struct LayoutCase {
    const char* name;
    std::vector<std::string> present;  // files (ending in a name) or folders (ending in "/")
    const char* file;                  // expected, relative to the root; "" for nothing found
    // "" means that no folder may be reported, even where the bundle's own folder exists, as for
    // Fedora.
    const char* directory;
    const char* origin;
};

// The rows with one bundle give each place its origin. DebianBeforeOthers has two bundles and
// settles which comes first, and AFolderIsNoBundle puts a folder where the file should be, which
// must not count as found.
const LayoutCase kLayouts[] = {
    {"Debian",
     {"etc/ssl/certs/ca-certificates.crt"},
     "etc/ssl/certs/ca-certificates.crt",
     "etc/ssl/certs",
     "Debian, Ubuntu"},
    {"Fedora",
     {"etc/pki/tls/certs/ca-bundle.crt"},
     "etc/pki/tls/certs/ca-bundle.crt",
     "",
     "Fedora, RHEL"},
    {"RhelExtracted",
     {"etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"},
     "etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
     "",
     "Fedora, RHEL"},
    {"OpenSuse",
     {"etc/ssl/ca-bundle.pem", "etc/ssl/certs/"},
     "etc/ssl/ca-bundle.pem",
     "etc/ssl/certs",
     "openSUSE"},
    {"OpenSuseWithoutFolder",
     {"var/lib/ca-certificates/ca-bundle.pem"},
     "var/lib/ca-certificates/ca-bundle.pem",
     "",
     "openSUSE"},
    {"Alpine", {"etc/ssl/cert.pem"}, "etc/ssl/cert.pem", "", "Alpine"},
    {"DebianBeforeOthers",
     {"etc/pki/tls/certs/ca-bundle.crt", "etc/ssl/certs/ca-certificates.crt"},
     "etc/ssl/certs/ca-certificates.crt",
     "etc/ssl/certs",
     "Debian, Ubuntu"},
    {"AFolderIsNoBundle", {"etc/pki/tls/certs/ca-bundle.crt/"}, "", "", ""},
    {"Nothing", {}, "", "", ""},
};

TEST(CaCertificates, EachDistributionsLayoutIsFound) {
    for (const auto& c : kLayouts) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        for (const auto& path : c.present) {
            // Taken as a folder by its trailing slash, even when the rest looks like a file name,
            // as in "ca-bundle.crt/".
            if (path.ends_with("/")) {
                fs::create_directories(root / path);
            } else {
                root.write(path, "PEM");
            }
        }
        // An empty environment, so SSL_CERT_FILE or SSL_CERT_DIR set on the test machine can't
        // change the result.
        const auto found = platform::findCaCertificates(environmentOf({}), root.path());
        // A row without an expected file wants no result at all; it has to end here, as the lines
        // below dereference one.
        if (*c.file == '\0') {
            EXPECT_FALSE(found) << platform::describe(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->file, root / c.file);
        // Joining the root with "" would give the root with a trailing slash, not an empty path,
        // hence the separate case.
        EXPECT_EQ(found->directory, *c.directory ? root / c.directory : fs::path());
        EXPECT_EQ(found->origin, c.origin);
    }
}

TEST(CaCertificates, TheVariablesOpenSslHonoursComeFirstWhenTheyNameSomething) {
    testsupport::TempDir root;
    // A bundle the search would find by itself, so the results below show whether the variables or
    // the usual places decided.
    root.write("etc/ssl/certs/ca-certificates.crt", "PEM");
    const auto ownFile = root.write("own/bundle.pem", "PEM");
    const auto ownFolder = root / "own";

    const auto both = platform::findCaCertificates(
        environmentOf({{"SSL_CERT_FILE", ownFile.string()}, {"SSL_CERT_DIR", ownFolder.string()}}),
        root.path());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->file, ownFile);
    EXPECT_EQ(both->directory, ownFolder);
    // The origin names both variables, followed by the file and then the folder.
    EXPECT_EQ(platform::describe(both),
              "SSL_CERT_FILE, SSL_CERT_DIR: " + ownFile.string() + " " + ownFolder.string());

    const auto folderOnly = platform::findCaCertificates(
        environmentOf({{"SSL_CERT_DIR", ownFolder.string()}}), root.path());
    ASSERT_TRUE(folderOnly);
    // The Debian bundle below the root isn't added to the folder the variable names.
    EXPECT_TRUE(folderOnly->file.empty());
    EXPECT_EQ(folderOnly->directory, ownFolder);

    // Set but naming nothing, or empty: the usual places as without them.
    for (const auto& value : {(root / "missing.pem").string(), std::string()}) {
        const auto fallback = platform::findCaCertificates(
            environmentOf({{"SSL_CERT_FILE", value}, {"SSL_CERT_DIR", value}}), root.path());
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->origin, "Debian, Ubuntu");
    }
}

}  // namespace
