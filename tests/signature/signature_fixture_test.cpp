// Verdicts on files signed by the test PKI; where a reference verifier judged
// the same file under the same roots, the verdicts must agree.
#include <gtest/gtest.h>

#include <string>

#include "platform/ca_certificates.h"
#include "platform/signature/code_signature.h"
#include "signature/signature_fixtures.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

namespace cs = platform::codesign;
using testsupport::signatureFixture;

// Which roots a case offers to the verifier. caseName uses the value as an array index, so the
// order here must match its suffixes.
enum class Anchors { TestRoots, DistrustedTestRoots, BrokenTestRoots, SystemOnly };
// Whether the reference verifier is expected to agree.
enum class Reference { Agrees, Differs };
// Which signer a case demands, if any; also an index into the suffixes of caseName.
enum class Pin { None, Signer, SignerWithColons, OtherSigner };

struct FixtureCase {
    const char* file;
    Anchors anchors;
    Pin pin;
    cs::SignatureStatus expected;
    // Has a default, so that only the rows where the two verdicts part need to name it.
    Reference reference = Reference::Agrees;
};

// Puts a colon between the byte pairs: "a1b2c3" becomes "a1:b2:c3".
std::string withColons(const std::string& hex) {
    std::string spaced;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0) spaced += ':';
        spaced += hex.substr(i, 2);
    }
    return spaced;
}

// Turns a case into a policy. SystemOnly matches none of the branches and leaves anchorsFile at
// its default, so the test roots are not offered.
cs::TrustPolicy policyFor(const FixtureCase& c) {
    cs::TrustPolicy policy;
    if (c.anchors == Anchors::TestRoots) policy.anchorsFile = signatureFixture("roots.pem");
    if (c.anchors == Anchors::DistrustedTestRoots)
        policy.anchorsFile = signatureFixture("distrusted-roots.pem");
    if (c.anchors == Anchors::BrokenTestRoots)
        policy.anchorsFile = signatureFixture("broken-roots.pem");
    switch (c.pin) {
        case Pin::None:
            break;
        case Pin::Signer:
            policy.signerPin = testsupport::fixturePin("signer");
            break;
        case Pin::SignerWithColons:
            policy.signerPin = withColons(testsupport::fixturePin("signer"));
            // Upper case as well as colons, so one case shows that neither spelling matters when
            // pins are compared.
            for (char& ch : policy.signerPin) ch = static_cast<char>(std::toupper(ch));
            break;
        case Pin::OtherSigner:
            policy.signerPin = testsupport::fixturePin("rogue_signer");
            break;
    }
    return policy;
}

// GoogleTest finds this by the argument's namespace and prints the file name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* out) {
    *out << c.file;
}

class SignatureFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(SignatureFixtureTest, VerdictMatchesExpectationAndReference) {
    const FixtureCase& c = GetParam();
    const cs::SignatureStatus status =
        cs::verifyFileSignature(signatureFixture(c.file), policyFor(c));
    // Code and last error are compared one by one, so that a failure shows the differing value in
    // hex.
    EXPECT_EQ(status.code, c.expected.code) << std::hex << status.code;
    EXPECT_EQ(status.lastError, c.expected.lastError) << std::hex << status.lastError;
    // The reference verdicts were reached under the test roots and without a pin, so other cases
    // have nothing to be compared with.
    if (c.anchors == Anchors::TestRoots && c.pin == Pin::None) {
        const auto reference = testsupport::referenceAccepts(c.file);
        ASSERT_TRUE(reference.has_value()) << "no reference verdict for " << c.file;
        // Works both ways: a row marked Differs fails if the verdicts do agree. For
        // payload-md5.bin the status is not verified and the reference accepts, so both sides are
        // false and the check passes.
        EXPECT_EQ(status.verified() == *reference, c.reference == Reference::Agrees);
    }
}

constexpr cs::SignatureStatus kBadDigest = cs::failure(cs::kTrustBadDigest);
constexpr cs::SignatureStatus kNotTrusted = cs::failure(cs::kTrustSubjectNotTrusted);
constexpr cs::SignatureStatus kExpired = cs::failure(cs::kCertExpired);

// Rows for one file differ in anchors or pin, so a changed verdict points to that input. An
// expired signer is accepted only with a timestamp that counts: a late or an untrusted one leaves
// kExpired. The two formats report a changed signature differently, kBadSignature for the PE file
// and kBadDigest for the payload. File, anchors and pin together must be unique, because the test
// name is made from them.
const FixtureCase kCases[] = {
    // Authenticode
    {"pe32-sha256.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"pe32plus-sha256.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"pe32plus-sha1.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"pe32-sha256-timestamped.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    // A timestamp that does not verify counts as none.
    {"pe32-untrusted-timestamp.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"pe32-image-changed.exe", Anchors::TestRoots, Pin::None, kBadDigest},
    {"pe32-signature-changed.exe", Anchors::TestRoots, Pin::None, cs::failure(cs::kBadSignature)},
    {"pe32-unsigned.exe", Anchors::TestRoots, Pin::None, cs::kNotSigned},
    {"pe32plus-unsigned.exe", Anchors::TestRoots, Pin::None, cs::kNotSigned},
    {"pe32-untrusted-root.exe", Anchors::TestRoots, Pin::None, kNotTrusted},
    {"pe32-expired.exe", Anchors::TestRoots, Pin::None, kExpired},
    {"pe32-expired-timestamped.exe", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"pe32-expired-late-timestamp.exe", Anchors::TestRoots, Pin::None, kExpired},
    {"pe32-expired-untrusted-timestamp.exe", Anchors::TestRoots, Pin::None, kExpired},
    // Windows ends a lifetime-signing certificate's signatures with it; the
    // reference verifier does not know that usage.
    {"pe32-lifetime-timestamped.exe", Anchors::TestRoots, Pin::None, kExpired, Reference::Differs},
    {"pe32-server-auth.exe", Anchors::TestRoots, Pin::None, cs::failure(cs::kCertWrongUsage)},
    {"pe32-sha256.exe", Anchors::SystemOnly, Pin::None, kNotTrusted},
    {"pe32-sha256.exe", Anchors::DistrustedTestRoots, Pin::None,
     cs::failure(cs::kTrustExplicitDistrust)},
    // An anchors file that does not read in full trusts nothing.
    {"pe32-sha256.exe", Anchors::BrokenTestRoots, Pin::None, kNotTrusted},
    {"pe32-sha256.exe", Anchors::TestRoots, Pin::Signer, cs::kVerified},
    {"pe32-sha256.exe", Anchors::TestRoots, Pin::SignerWithColons, cs::kVerified},
    {"pe32-sha256.exe", Anchors::TestRoots, Pin::OtherSigner, kNotTrusted},
    // Appended CMS
    {"payload-signed.bin", Anchors::TestRoots, Pin::None, cs::kVerified},
    {"payload-noattr.bin", Anchors::TestRoots, Pin::None, cs::kVerified},
    // MD5 is refused; openssl cms still accepts it.
    {"payload-md5.bin", Anchors::TestRoots, Pin::None, cs::failure(cs::kBadAlgorithm),
     Reference::Differs},
    {"payload-data-changed.bin", Anchors::TestRoots, Pin::None, kBadDigest},
    {"payload-signature-changed.bin", Anchors::TestRoots, Pin::None, kBadDigest},
    {"payload-unsigned.bin", Anchors::TestRoots, Pin::None, cs::kNotSigned},
    {"payload-untrusted-root.bin", Anchors::TestRoots, Pin::None, kNotTrusted},
    {"payload-expired.bin", Anchors::TestRoots, Pin::None, kExpired},
    {"payload-signed.bin", Anchors::SystemOnly, Pin::None, kNotTrusted},
    {"payload-signed.bin", Anchors::DistrustedTestRoots, Pin::None,
     cs::failure(cs::kTrustExplicitDistrust)},
    {"payload-signed.bin", Anchors::TestRoots, Pin::Signer, cs::kVerified},
    {"payload-signed.bin", Anchors::TestRoots, Pin::OtherSigner, kNotTrusted},
};

// Builds the test name from file, anchors and pin: pe32-sha256.exe with DistrustedTestRoots
// becomes pe32_sha256_exe_distrusted. The first entry of each array is empty, so the plain case
// has no suffix. A new enumerator needs a suffix at the same position, or the index runs past the
// array.
std::string caseName(const ::testing::TestParamInfo<FixtureCase>& info) {
    static const char* const kAnchors[] = {"", "_distrusted", "_broken_roots", "_system_roots"};
    static const char* const kPins[] = {"", "_pinned", "_pinned_colons", "_wrong_pin"};
    std::string name = info.param.file;
    for (char& c : name) {
        // GoogleTest names may hold only letters, digits and underscores. The cast matters because
        // isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + kAnchors[static_cast<int>(info.param.anchors)] +
           kPins[static_cast<int>(info.param.pin)];
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SignatureFixtureTest, ::testing::ValuesIn(kCases), caseName);

// Both files give kExpired in the table above, where now keeps its default; here the same roots
// are used and only the time is moved.
TEST(SignatureFixtureTest, ExpiredSignerIsAcceptedOnlyInsideItsValidityWithoutATimestamp) {
    cs::TrustPolicy policy;
    policy.anchorsFile = signatureFixture("roots.pem");
    policy.now = 1590969600;  // 2020-06-01, while the expired signer was valid
    EXPECT_TRUE(cs::verifyFileSignature(signatureFixture("pe32-expired.exe"), policy).verified());
    EXPECT_TRUE(
        cs::verifyFileSignature(signatureFixture("payload-expired.bin"), policy).verified());
}

// On distributions that keep the system's authorities elsewhere than
// Debian, signatures chaining to one of them still verify; with no system
// store found they do not.
TEST(SignatureFixtureTest, SystemAuthoritiesAreFoundWhereOtherDistributionsKeepThem) {
    // Reports every variable as unset, so that the folder passed as root alone decides what is
    // found.
    const auto noVariables = [](const std::string&) { return std::optional<std::string>(); };
    // The paths are relative to the temporary root. The last, empty one writes no bundle and gives
    // the case without a system store.
    for (const char* bundle : {"etc/pki/tls/certs/ca-bundle.crt", "etc/ssl/ca-bundle.pem", ""}) {
        SCOPED_TRACE(bundle);
        // A new root for each round, so that a bundle from the round before cannot be found.
        testsupport::TempDir root;
        if (*bundle != '\0')
            root.write(bundle, testsupport::fileText(signatureFixture("roots.pem")));
        cs::TrustPolicy policy;
        // anchorsFile stays unset: the store found here is the only place from which the test
        // roots can come.
        policy.systemStore = platform::findCaCertificates(noVariables, root.path());
        for (const char* file : {"payload-signed.bin", "pe32-sha256.exe"}) {
            EXPECT_EQ(cs::verifyFileSignature(signatureFixture(file), policy),
                      *bundle != '\0' ? cs::kVerified : kNotTrusted)
                << file;
        }
    }
}

// The environment may choose the authorities HTTPS trusts, never those a
// code signature must chain to. (Each test runs in a process of its own, so
// this is the first lookup.)
TEST(SignatureFixtureTest, TheEnvironmentNeverChoosesTheCodeSigningAuthorities) {
    // These roots would make payload-signed.bin verify, as the table shows, so kNotTrusted below
    // means that the variable had no effect on the policy.
    const std::string roots = signatureFixture("roots.pem");
    setenv("SSL_CERT_FILE", roots.c_str(), 1);
    // Looked up while the variable is set. That it returns the named file shows that the setting
    // took hold, without which the rejection would prove little.
    const auto tls = platform::tlsCaCertificates();
    const cs::TrustPolicy policy;  // the system store, as the program uses it
    const auto verdict = cs::verifyFileSignature(signatureFixture("payload-signed.bin"), policy);
    // Unset before the assertions, because a failing ASSERT_TRUE leaves the function and would
    // skip it.
    unsetenv("SSL_CERT_FILE");
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->file, roots);
    EXPECT_EQ(verdict, kNotTrusted);
}

}  // namespace
