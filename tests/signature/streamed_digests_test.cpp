// The digests computed while a package downloads equal those of one read of
// the finished file, whatever order its segments land in, and the signature
// check over them gives the same verdict; damage anywhere still fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/package_digests.h"
#include "platform/signature/appended_signature.h"
#include "platform/signature/code_signature.h"
#include "signature/signature_fixtures.h"
#include "support/md5_hex.h"
#include "support/temp_dir.h"

namespace {

namespace cs = platform::codesign;
using testsupport::signatureFixture;

cs::TrustPolicy testRoots() {
    cs::TrustPolicy policy;
    policy.anchorsFile = signatureFixture("roots.pem");
    return policy;
}

cs::SignatureStatus streamedVerdict(platform::PackageDigests& digests) {
    return cs::verifyFileSignature(
        digests.path(), testRoots(),
        [&digests](const cs::SignedContent& content) { return digests.signatureDigest(content); });
}

// A download as the digests see it: segments of the package land in the
// file one at a time, each followed by the report of which bytes are final.
class SegmentedWrite {
  public:
    SegmentedWrite(std::string bytes, const std::string& target, std::size_t segmentSize,
                   platform::PackageDigests& digests)
        : m_bytes(std::move(bytes)),
          m_segmentSize(segmentSize),
          m_landed((m_bytes.size() + segmentSize - 1) / segmentSize, false),
          m_digests(digests) {
        m_fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    }
    ~SegmentedWrite() { ::close(m_fd); }

    std::size_t count() const { return m_landed.size(); }

    // The first `segments` are on disk already, from an earlier run.
    void found(std::size_t segments) {
        std::fill_n(m_landed.begin(), segments, true);
        report();
    }

    // Writes segment i, or `replacement` of the same length in its place.
    void land(std::size_t i, const std::string* replacement = nullptr) {
        const std::size_t from = i * m_segmentSize;
        const std::size_t length = std::min(m_segmentSize, m_bytes.size() - from);
        const char* data = replacement ? replacement->data() : m_bytes.data() + from;
        ASSERT_EQ(::pwrite(m_fd, data, length, static_cast<off_t>(from)),
                  static_cast<ssize_t>(length));
        m_landed[i] = true;
        report();
    }
    // Segment i is about to be written again.
    void takeBack(std::size_t i) {
        m_landed[i] = false;
        report();
    }

  private:
    void report() {
        const auto first = std::find(m_landed.begin(), m_landed.end(), false);
        const auto last = std::find(m_landed.rbegin(), m_landed.rend(), false);
        const std::uint64_t size = m_bytes.size();
        const std::uint64_t prefixEnd =
            first == m_landed.end()
                ? size
                : static_cast<std::uint64_t>(first - m_landed.begin()) * m_segmentSize;
        const std::uint64_t suffixStart =
            last == m_landed.rend()
                ? 0
                : std::min(size,
                           static_cast<std::uint64_t>(m_landed.rend() - last) * m_segmentSize);
        m_digests.finished({size, prefixEnd, suffixStart});
    }

    std::string m_bytes;
    std::size_t m_segmentSize;
    std::vector<bool> m_landed;
    platform::PackageDigests& m_digests;
    int m_fd = -1;
};

enum class Order { InOrder, Reversed, Shuffled, ResumedHalfway };

std::vector<std::size_t> landingOrder(Order order, std::size_t count) {
    std::vector<std::size_t> segments(count);
    std::iota(segments.begin(), segments.end(), 0);
    if (order == Order::Reversed) std::reverse(segments.begin(), segments.end());
    if (order == Order::Shuffled) std::shuffle(segments.begin(), segments.end(), std::mt19937(7));
    return segments;
}

struct OrderCase {
    const char* fixture;
    std::size_t segmentSize;
    Order order;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.fixture << " order " << static_cast<int>(c.order);
}

class StreamedDigests : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StreamedDigests, EqualOneReadOfTheFinishedFile) {
    const OrderCase& c = GetParam();
    const std::string bytes = testsupport::readFixture(c.fixture);
    testsupport::TempDir dir;
    const std::string target = (dir / "package.exe").string();
    const std::size_t count = (bytes.size() + c.segmentSize - 1) / c.segmentSize;
    std::size_t onDisk = 0;
    if (c.order == Order::ResumedHalfway) {
        // An earlier run left the first half of the segments on disk.
        onDisk = count / 2;
        testsupport::TempDir::writeFile(target, bytes.substr(0, onDisk * c.segmentSize));
    }
    platform::PackageDigests digests(target, {});
    {
        SegmentedWrite write(bytes, target, c.segmentSize, digests);
        write.found(onDisk);
        for (const std::size_t segment : landingOrder(c.order, count)) {
            if (segment >= onDisk) write.land(segment);
        }
    }

    EXPECT_EQ(digests.md5Hex(), testsupport::md5Hex(bytes));
    const cs::SignatureStatus oneRead = cs::verifyFileSignature(target, testRoots());
    EXPECT_TRUE(oneRead.verified()) << std::hex << oneRead.code;
    const cs::SignatureStatus streamed = streamedVerdict(digests);
    EXPECT_EQ(streamed.code, oneRead.code) << std::hex << streamed.code;
    EXPECT_EQ(streamed.lastError, oneRead.lastError);
}

constexpr std::size_t kMebibyte = 1 << 20;

INSTANTIATE_TEST_SUITE_P(Orders, StreamedDigests,
                         ::testing::ValuesIn(std::vector<OrderCase>{
                             // Appended: longer than the longest signature, with the usual digest
                             // and with one the tail names only at the end.
                             {"payload-large.bin", kMebibyte, Order::InOrder},
                             {"payload-large.bin", kMebibyte, Order::Reversed},
                             {"payload-large.bin", kMebibyte, Order::Shuffled},
                             {"payload-large.bin", kMebibyte, Order::ResumedHalfway},
                             {"payload-large-sha384.bin", kMebibyte, Order::InOrder},
                             {"payload-large-sha384.bin", kMebibyte, Order::Shuffled},
                             {"payload-signed.bin", 4096, Order::InOrder},
                             {"payload-noattr.bin", 4096, Order::Shuffled},
                             // Authenticode: the headers place the digested ranges at once.
                             {"pe32-sha256.exe", 512, Order::InOrder},
                             {"pe32-sha256.exe", 512, Order::Reversed},
                             {"pe32-sha256-timestamped.exe", 512, Order::Shuffled},
                             {"pe32plus-sha1.exe", 512, Order::InOrder},
                             {"pe32plus-sha1.exe", 512, Order::ResumedHalfway},
                         }));

TEST(StreamedDigestsRewrite, ARangeWrittenAgainAfterItWasDigestedCountsAsRewritten) {
    const std::string bytes = testsupport::readFixture("payload-large.bin");
    testsupport::TempDir dir;
    const std::string target = (dir / "package.exe").string();
    platform::PackageDigests digests(target, {});
    SegmentedWrite write(bytes, target, kMebibyte, digests);
    const std::string damaged(kMebibyte, '\x5a');
    for (std::size_t segment = 0; segment < write.count(); ++segment)
        write.land(segment, segment == 2 ? &damaged : nullptr);
    // Everything, damage included, is digested by now.
    ASSERT_NE(digests.md5Hex(), testsupport::md5Hex(bytes));
    ASSERT_FALSE(streamedVerdict(digests).verified());

    write.takeBack(2);
    write.land(2);
    EXPECT_EQ(digests.md5Hex(), testsupport::md5Hex(bytes));
    EXPECT_TRUE(streamedVerdict(digests).verified());
}

// A byte changed on the way fails both checks wherever it is: in the first
// block digested, in the middle, at the end of the signed data, inside the
// signature and in its trailer.
TEST(StreamedDigestsTamper, AChangedByteFailsTheChecksWhereverItIs) {
    const std::string original = testsupport::readFixture("payload-large.bin");
    const std::uint64_t size = original.size();
    for (const std::uint64_t offset :
         {std::uint64_t{10}, size / 2, size - cs::kAppendedTrailerSize - 1500,
          size - cs::kAppendedTrailerSize - 20, size - 5}) {
        SCOPED_TRACE(offset);
        std::string bytes = original;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        testsupport::TempDir dir;
        const std::string target = (dir / "package.exe").string();
        platform::PackageDigests digests(target, {});
        SegmentedWrite write(bytes, target, kMebibyte, digests);
        for (std::size_t segment = 0; segment < write.count(); ++segment) write.land(segment);

        EXPECT_EQ(digests.md5Hex(), testsupport::md5Hex(bytes));
        EXPECT_NE(digests.md5Hex(), testsupport::md5Hex(original));
        const cs::SignatureStatus oneRead = cs::verifyFileSignature(target, testRoots());
        const cs::SignatureStatus streamed = streamedVerdict(digests);
        EXPECT_FALSE(streamed.verified());
        EXPECT_EQ(streamed.code, oneRead.code) << std::hex << streamed.code;
    }
}

}  // namespace
