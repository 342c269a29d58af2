// Damaged, hostile and huge inputs: each gets a clear verdict, never a crash
// and never an allocation the file's claims would dictate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/signature/appended_signature.h"
#include "platform/signature/code_signature.h"
#include "signature/signature_fixtures.h"
#include "support/pe_builder.h"
#include "support/signed_containers.h"
#include "support/temp_dir.h"

namespace {

namespace cs = platform::codesign;
using testsupport::putLe;
using testsupport::withAppendedSignature;

// Trust comes from the fixture roots alone: with systemStore set to nullopt, the certificates
// installed on the machine running the tests cannot change a verdict.
cs::TrustPolicy testRoots() {
    cs::TrustPolicy policy;
    policy.systemStore = std::nullopt;
    policy.anchorsFile = testsupport::signatureFixture("roots.pem");
    return policy;
}

// Runs the stream form of the check over bytes held in memory, so a case can be built by editing a
// string without touching the disk. The policy and the stream are new on each call, and no state
// carries over between cases.
cs::SignatureStatus verdict(const std::string& bytes) {
    std::istringstream in(bytes);
    return cs::verifyStreamSignature(in, testRoots());
}

// Reads four little-endian bytes by starting at the highest and shifting it up: 78 56 34 12
// becomes 0x12345678. The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended
// into the result, and at() throws if the string is too short.
std::uint32_t readLe32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return value;
}

// The fixture images come from the same builder, so its offsets hold for them.
const std::size_t kSecurityEntry = testsupport::securityDirectory(
    testsupport::buildPe(testsupport::PeKind::Pe32, testsupport::PeVersion{1, 0, 0, 1}));
// Walks back from the security directory to the field that counts the directories. Security is
// entry 4, so four entries of 8 bytes precede it, and the 4-byte count sits right before entry 0.
// With the PE32 optional header at 0x58, the entry is at 0xD8 and the count at 0xB4.
const std::size_t kDirectoryCount = kSecurityEntry - 4 * 8 - 4;

// One way to spoil a good image. The edit works in place on the bytes and may change their length;
// the name doubles as the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    cs::SignatureStatus expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of a raw dump of
// the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class SignedPeDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(SignedPeDamageTest, GivesAClearVerdict) {
    std::string bytes = testsupport::readFixture("pe32-sha256.exe");
    // The untouched image must verify first. Otherwise a broken fixture could yield the expected
    // failure for a reason that has nothing to do with the damage.
    ASSERT_TRUE(verdict(bytes).verified());
    GetParam().apply(bytes);
    const cs::SignatureStatus status = verdict(bytes);
    // Code and last error are compared apart, so a failure shows in hex which of the two went
    // wrong.
    EXPECT_EQ(status.code, GetParam().expected.code) << std::hex << status.code;
    EXPECT_EQ(status.lastError, GetParam().expected.lastError) << std::hex << status.lastError;
}

// The security directory's first field is a plain file offset, not an address in the loaded image,
// so it can index the bytes directly. Call it before overwriting that field, as the cases below
// do.
std::size_t tableOffset(const std::string& bytes) {
    return readLe32(bytes, kSecurityEntry);
}

// Each row changes one thing and leaves the rest consistent. A directory count of 4 leaves entries
// 0 to 3, so entry 4, security, does not exist and the image counts as unsigned. The DER row
// claims 0x7FFFFFFF bytes of content in a small file. The last two rows are a pair: the byte at
// 0x4E lies in the file header, which the image digest covers, while the checksum, 64 bytes into
// the optional header, is left out of an Authenticode digest, so changing it must not matter.
const Damage kPeDamage[] = {
    {"Empty", [](std::string& b) { b.clear(); }, cs::kNotSigned},
    {"OnlyTheDosMagic", [](std::string& b) { b.resize(2); }, cs::kUnknownForm},
    {"HeadersTruncated", [](std::string& b) { b.resize(0x80); }, cs::kUnknownForm},
    {"NtHeadersPastTheEnd", [](std::string& b) { putLe(b, 0x3C, 0x7FFFFFF0, 4); },
     cs::kUnknownForm},
    {"OptionalHeaderOfUnknownKind", [](std::string& b) { putLe(b, 0x58, 0x1234, 2); },
     cs::kUnknownForm},
    {"NoSecurityDirectory", [](std::string& b) { putLe(b, kDirectoryCount, 4, 4); },
     cs::kNotSigned},
    {"DirectoryCountBeyondTheOptionalHeader",
     [](std::string& b) { putLe(b, kDirectoryCount, 0xFFFFFFFF, 4); }, cs::kUnknownForm},
    {"SecurityDirectoryEmpty", [](std::string& b) { putLe(b, kSecurityEntry, 0, 8); },
     cs::kNotSigned},
    {"TableOffsetPastTheEnd", [](std::string& b) { putLe(b, kSecurityEntry, b.size() + 8, 4); },
     cs::kMalformedSignature},
    {"TableLongerThanTheFile",
     [](std::string& b) { putLe(b, kSecurityEntry + 4, b.size() - tableOffset(b) + 8, 4); },
     cs::kMalformedSignature},
    {"TableOfNearly4GiB", [](std::string& b) { putLe(b, kSecurityEntry + 4, 0xFFFFFFF8, 4); },
     cs::kMalformedSignature},
    {"TableInsideTheHeaders", [](std::string& b) { putLe(b, kSecurityEntry, 0x10, 4); },
     cs::kMalformedSignature},
    {"DataAfterTheTable", [](std::string& b) { b.append(8, '\0'); }, cs::kMalformedSignature},
    {"SecondCertificate",
     [](std::string& b) {
         const std::size_t offset = tableOffset(b);
         // Everything from the offset to the end of the file is the table, and it must be copied
         // before the append below changes where the file ends.
         const std::string table = b.substr(offset);
         b += table;
         // Doubling the size keeps the table ending exactly at the end of the file: a table of
         // 1000 bytes becomes 2000. The extra certificate is then the only thing wrong, not
         // trailing data.
         putLe(b, kSecurityEntry + 4, 2 * table.size(), 4);
     },
     cs::kMalformedSignature},
    {"CertificateOfAnotherType", [](std::string& b) { putLe(b, tableOffset(b) + 6, 1, 2); },
     cs::kMalformedSignature},
    {"CertificateLengthBelowItsHeader", [](std::string& b) { putLe(b, tableOffset(b), 4, 4); },
     cs::kMalformedSignature},
    {"GarbageDer",
     [](std::string& b) {
         // Starts 8 bytes in, past the certificate's length, revision and type, so the header
         // stays valid and the refusal has to come from parsing the DER.
         for (std::size_t i = tableOffset(b) + 8; i < b.size(); ++i) b[i] = '\xFF';
     },
     cs::kMalformedSignature},
    {"DerClaimingGigabytes",
     [](std::string& b) { b.replace(tableOffset(b) + 8, 6, "\x30\x84\x7F\xFF\xFF\xFF", 6); },
     cs::kMalformedSignature},
    {"DigestedHeaderByteChanged", [](std::string& b) { b[0x4E] ^= 1; },
     cs::failure(cs::kTrustBadDigest)},
    {"ChecksumChanged", [](std::string& b) { b[0x58 + 64] ^= 1; }, cs::kVerified},
};

INSTANTIATE_TEST_SUITE_P(Pe, SignedPeDamageTest, ::testing::ValuesIn(kPeDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes are well-formed DER: a SEQUENCE of 11 bytes, filled exactly by an object identifier (2
// bytes of tag and length, 9 of value). A parser therefore succeeds on the outer layer and must
// itself notice that the optional content is absent.
TEST(SignedPeInputTest, SignedDataWithoutContentIsMalformed) {
    // A ContentInfo of type signedData that leaves the SignedData out.
    const std::string contentInfo("\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 13);
    std::string bytes = testsupport::readFixture("pe32-unsigned.exe");
    testsupport::addCertificateTable(bytes, kSecurityEntry, contentInfo);
    EXPECT_EQ(verdict(bytes), cs::kMalformedSignature);
}

// An appended signature is laid out as data, signature, a 12-byte trailer and the marker at the
// very end. The cases damage one of these parts at a time.
TEST(AppendedSignatureInputTest, DamagedTrailersGiveClearVerdicts) {
    const std::string data = testsupport::readFixture("payload.bin");
    const std::string signature = testsupport::readFixture("payload.p7s");
    ASSERT_TRUE(verdict(withAppendedSignature(data, signature)).verified());
    const std::string marker = cs::kAppendedSignatureMarker;
    struct Case {
        const char* name;
        std::string bytes;
        cs::SignatureStatus expected;
    };
    // The optional arguments of withAppendedSignature are the key id type and the claimed length.
    // With no data in front, a claim of signature.size() + 1 reaches one byte before the start of
    // the file. With "x" added to the data, the same claim fits but takes that byte in as the
    // signature's first. Losing the marker's last byte means there is no marker at all, hence
    // unsigned and not malformed.
    const Case cases[] = {
        {"marker only", marker, cs::kMalformedSignature},
        {"marker without a signature", withAppendedSignature(data, ""), cs::kMalformedSignature},
        {"length beyond the file", withAppendedSignature(data, signature, 2, 0xFFFFFFF0),
         cs::kMalformedSignature},
        {"length one beyond the file",
         withAppendedSignature("", signature, 2, signature.size() + 1), cs::kMalformedSignature},
        {"another key id type", withAppendedSignature(data, signature, 1), cs::kMalformedSignature},
        {"garbage signature", withAppendedSignature(data, std::string(signature.size(), '\x30')),
         cs::kMalformedSignature},
        {"signature shifted by a byte",
         withAppendedSignature(data + "x", signature, 2, signature.size() + 1),
         cs::kMalformedSignature},
        {"marker without its line break",
         withAppendedSignature(data, signature)
             .substr(0, data.size() + signature.size() + 12 + marker.size() - 1),
         cs::kNotSigned},
    };
    for (const Case& c : cases) {
        const cs::SignatureStatus status = verdict(c.bytes);
        EXPECT_EQ(status, c.expected) << c.name << ": " << std::hex << status.code;
    }
}

// Sparse files of several GiB: the verdict needs only their ends.
class HugeFileTest : public ::testing::Test {
  protected:
    // 5 GiB, or 5368709120 bytes, does not fit in 32 bits. The braces make the shift happen in
    // off_t; in a 32-bit int it would overflow.
    static constexpr off_t kSize = off_t{5} << 30;

    // Builds a file that is zeros apart from its two ends and checks it by path. The checks are
    // EXPECT and not ASSERT because ASSERT can only be used in a function returning void.
    cs::SignatureStatus verdictOfSparseFile(const std::string& head, const std::string& tail) {
        const auto path = m_dir / "huge.bin";
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        // Extending the file leaves a hole that reads as zeros and takes up next to no disk space
        // on file systems that support sparse files.
        EXPECT_EQ(::ftruncate(fd, kSize), 0);
        EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), kSize - static_cast<off_t>(tail.size())),
                  static_cast<ssize_t>(tail.size()));
        ::close(fd);
        return cs::verifyFileSignature(path.string(), testRoots());
    }

    testsupport::TempDir m_dir;
};

TEST_F(HugeFileTest, ZerosAreNotSigned) {
    EXPECT_EQ(verdictOfSparseFile("", ""), cs::kNotSigned);
}

// The image's directory still places its table near the front, so about 5 GiB of zeros follow it:
// the DataAfterTheTable case on a large scale.
TEST_F(HugeFileTest, SignedImageHeadWithTheTableFarFromTheEndIsMalformed) {
    EXPECT_EQ(verdictOfSparseFile(testsupport::readFixture("pe32-sha256.exe"), ""),
              cs::kMalformedSignature);
}

// The claimed 4294967280 bytes do fit in this file, unlike in the small-file case above, so
// comparing the claim with the file size is not enough to refuse it.
TEST_F(HugeFileTest, AppendedSignatureClaimingGigabytesIsMalformed) {
    EXPECT_EQ(verdictOfSparseFile("", withAppendedSignature("", "", 2, 0xFFFFFFF0)),
              cs::kMalformedSignature);
}

}  // namespace
