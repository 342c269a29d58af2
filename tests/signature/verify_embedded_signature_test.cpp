// The installer's signature check: its messages, its log line, the settings
// it takes its trust from, and `qhtool verify`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "base/funtion_impl.h"
#include "base/settings.h"
#include "signature/signature_fixtures.h"
#include "support/log_lines.h"

namespace {

namespace cs = platform::codesign;
using testsupport::signatureFixture;

// The message depends on the status alone and the path is only text to insert, so no such file has
// to exist.
TEST(SignatureMessageTest, EachCodeHasItsMessage) {
    const std::string path = "/tmp/package.exe";
    // Several statuses share a message: an unknown form reads as unsigned, and malformed and
    // unreadable files both give the unknown error. The rows built with cs::failure have messages
    // that do not name the file; codes without a wording of their own end in "Error is:" and the
    // code in lowercase hex.
    const struct {
        cs::SignatureStatus status;
        std::string message;
    } cases[] = {
        {cs::kVerified, "The file \"/tmp/package.exe\" is signed and the signature was verified."},
        {cs::kNotSigned, "The file \"/tmp/package.exe\" is not signed."},
        {cs::kUnknownForm, "The file \"/tmp/package.exe\" is not signed."},
        {{cs::kTrustNoSignature, cs::kTrustProviderUnknown},
         "The file \"/tmp/package.exe\" is not signed."},
        {cs::kMalformedSignature,
         "An unknown error occurred trying to verify the signature of the "
         "\"/tmp/package.exe\" file."},
        {cs::kUnreadableFile,
         "An unknown error occurred trying to verify the signature of the "
         "\"/tmp/package.exe\" file."},
        {cs::failure(cs::kTrustExplicitDistrust),
         "The signature is present, but specifically disallowed."},
        {cs::failure(cs::kTrustSubjectNotTrusted), "The signature is present, but not trusted."},
        {cs::failure(cs::kCryptSecuritySettings),
         "CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher "
         "wasn't explicitly trusted by the admin and admin policy has disabled user trust. No "
         "signature, publisher or timestamp errors."},
        {cs::failure(cs::kTrustBadDigest), "Error is: 0x80096010."},
        {cs::failure(cs::kCertExpired), "Error is: 0x800b0101."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cs::signatureMessage(c.status, path), c.message) << std::hex << c.status.code;
    }
}

// The settings are global to the process, so each test saves them first and puts them back
// afterwards, even when an assertion ends it early.
class VerifyEmbeddedSignatureTest : public ::testing::Test {
  protected:
    void SetUp() override { m_saved = base::settings(); }
    void TearDown() override { base::overrideSettings(m_saved); }

    void trust(const std::string& anchors, const std::string& pin = "") {
        // Starts from the saved settings, not the current ones, so a second call in the same test
        // replaces the first completely and a pin set earlier does not linger.
        base::Settings settings = m_saved;
        settings.trustAnchors = anchors;
        settings.signerPin = pin;
        base::overrideSettings(settings);
    }

    base::Settings m_saved;
};

TEST_F(VerifyEmbeddedSignatureTest, LogsTheVerdictAndReturnsTrueOnlyWhenVerified) {
    trust(signatureFixture("roots.pem"));
    // The log prints the code as a signed 32-bit decimal: 0x800B0100 appears as -2146762496 and
    // 0x80096010 as -2146869232. The "%s" is this test's own placeholder for the path, which is
    // known only at run time.
    const struct {
        const char* file;
        bool verified;
        std::string logged;
    } cases[] = {
        {"pe32-sha256.exe", true,
         " VerifyEmbeddedSignature result is 0, The file \"%s\" is signed and the signature was "
         "verified."},
        {"pe32-unsigned.exe", false,
         " VerifyEmbeddedSignature result is -2146762496, The file \"%s\" is not signed."},
        {"pe32-image-changed.exe", false,
         " VerifyEmbeddedSignature result is -2146869232, Error is: 0x80096010."},
        {"payload-untrusted-root.bin", false,
         " VerifyEmbeddedSignature result is -2146762748, The signature is present, but not "
         "trusted."},
    };
    for (const auto& c : cases) {
        const std::string path = signatureFixture(c.file);
        // Must exist before the call whose output it collects. Being local to the loop body, it
        // gives each case a collector of its own.
        testsupport::LogLines log;
        EXPECT_EQ(FuntionImpl::VerifyEmbeddedSignature(path), c.verified) << c.file;
        std::string expected = c.logged;
        // Two of the messages do not name the file. Without the npos check, replace() would throw
        // std::out_of_range for them.
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        // Comparing the whole list demands exactly one line: a missing line or an additional one
        // fails as well as wrong text.
        EXPECT_EQ(log.lines(), std::vector<std::string>{expected}) << c.file;
    }
}

// File and roots stay the same and only the pin changes, so the second result can only come from
// the pin: a chain to a trusted root is not enough when another signer is pinned.
TEST_F(VerifyEmbeddedSignatureTest, TakesTheSignerPinFromTheSettings) {
    const std::string file = signatureFixture("payload-signed.bin");
    trust(signatureFixture("roots.pem"), testsupport::fixturePin("signer"));
    EXPECT_TRUE(FuntionImpl::VerifyEmbeddedSignature(file));
    trust(signatureFixture("roots.pem"), testsupport::fixturePin("rogue_signer"));
    EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(file));
}

// The tests above accept both of these files under roots.pem, so it is the anchors setting alone
// that turns them down here.
TEST_F(VerifyEmbeddedSignatureTest, WithoutTheTestRootsNothingVerifies) {
    trust("");
    EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(signatureFixture("pe32-sha256.exe")));
    trust(signatureFixture("no-such-roots.pem"));
    EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(signatureFixture("payload-signed.bin")));
}

struct ToolRun {
    // Stays -1 when the tool could not be started, a value that no expected exit status matches.
    int status = -1;
    std::string output;
};

ToolRun runQhtoolVerify(const std::string& file) {
    // The variable is set for this one command only, leaving the test's own environment alone. The
    // paths are put in single quotes for the shell and so must not contain one. Since stderr joins
    // stdout, anything the tool prints there is part of the output too.
    const std::string command = "QH_TRUST_ANCHORS='" + signatureFixture("roots.pem") + "' '" +
                                QH_QHTOOL + "' verify '" + file + "' 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // Waits for the tool to end, after the loop has read its output to the end, and yields a wait
    // status, not an exit code. An exit with 1 typically arrives as 256, which WEXITSTATUS turns
    // back into 1; a tool killed by a signal gives -1.
    const int waited = pclose(pipe);
    run.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return run;
}

// The exit status only tells accepted from refused; the number that opens the output tells the
// refusals apart. The space after each number makes the match cover the whole number and not just
// its first digits.
TEST(QhtoolVerifyTest, ExitsWithZeroOnlyForAVerifiedPackage) {
    const struct {
        const char* file;
        int status;
        const char* firstWord;
    } cases[] = {
        {"pe32-sha256.exe", 0, "0 "},
        {"pe32-image-changed.exe", 1, "-2146869232 "},
        {"pe32-unsigned.exe", 1, "-2146762496 "},
        {"pe32-untrusted-root.exe", 1, "-2146762748 "},
        {"payload-signed.bin", 0, "0 "},
        {"payload-data-changed.bin", 1, "-2146869232 "},
        {"payload-unsigned.bin", 1, "-2146762496 "},
        {"payload-untrusted-root.bin", 1, "-2146762748 "},
    };
    for (const auto& c : cases) {
        const ToolRun run = runQhtoolVerify(signatureFixture(c.file));
        EXPECT_EQ(run.status, c.status) << c.file << ": " << run.output;
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a test for a prefix.
        EXPECT_EQ(run.output.rfind(c.firstWord, 0), 0u) << run.output;
    }
}

}  // namespace
