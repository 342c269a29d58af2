/*
 * Computes two digests over a file while its bytes are still becoming final, reading each block
 * once for both where their positions allow. Each step either learns what the signature covers or
 * picks a block, reads it, feeds it through the lanes and then moves the positions. The coverage
 * may first be a preview from partial data and later be replaced, so the signature digest can
 * continue or restart independently of the MD5. The first error is kept and ends all further work,
 * after which neither digest is given out.
 */
#include "platform/digest_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "platform/signature/file_range_io.h"

namespace platform {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

codesign::MdContextPtr freshDigest(const EVP_MD* type) {
    codesign::MdContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1) return nullptr;
    return context;
}

// The ranges' parts before `end`.
std::vector<codesign::ByteRange> rangesBefore(const std::vector<codesign::ByteRange>& ranges,
                                              std::uint64_t end) {
    // Relies on ascending ranges, since it stops at the first one starting at or after end. With
    // end 220, {0,100} and {200,50} become {0,100} and {200,20}.
    std::vector<codesign::ByteRange> clipped;
    for (const auto& range : ranges) {
        if (range.offset >= end) break;
        clipped.push_back({range.offset, std::min(range.length, end - range.offset)});
    }
    return clipped;
}

std::uint64_t endOf(const codesign::SignedContent& content) {
    return content.ranges.empty() ? 0 : content.ranges.back().offset + content.ranges.back().length;
}

}  // namespace

DigestFollower::DigestFollower(const std::string& path, std::uint64_t size) : m_size(size) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
        m_error = errno;
        return;
    }
    m_identity = {status.st_dev, status.st_ino};
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

DigestFollower::~DigestFollower() {
    if (m_fd >= 0) ::close(m_fd);
}

DigestFollower::Step DigestFollower::step(
    const FinalBytes& final, const PackageDigests::Wanted& wanted,
    const std::optional<codesign::SignedContent>& checkedContent) {
    try {
        return stepOnce(final, wanted, checkedContent);
    } catch (const std::exception&) {
        // Out of memory or of threads: the check reads the file anew.
        return fail(ENOMEM);
    }
}

DigestFollower::Step DigestFollower::stepOnce(
    const FinalBytes& final, const PackageDigests::Wanted& wanted,
    const std::optional<codesign::SignedContent>& checkedContent) {
    // An error is never cleared, so a digest that may have missed bytes is not carried on.
    if (m_error != 0) return Step::Failed;
    // Allocated here rather than in the constructor, so that running out of memory is caught by
    // step and becomes Failed.
    if (m_block.empty()) m_block.resize(kBlockSize);
    if (wanted.md5 && !m_md5.context) {
        m_md5.context = freshDigest(EVP_md5());
        if (!m_md5.context) return fail(ENOMEM);
    }
    // Learning counts as a whole step; the next call picks its block from the new content.
    if (learnContent(final, wanted, checkedContent)) return Step::Worked;

    const auto block = nextBlock(final);
    if (!block) return Step::Idle;
    const std::span<std::uint8_t> bytes(m_block.data(), block->to - block->from);
    if (!readFully(block->from, bytes)) return Step::Failed;

    std::vector<DigestFeed> feeds;
    // A digest joins only when its next byte is the block's first. One that is further on sits
    // this block out, as nextBlock ends the block no later than where that digest waits.
    const bool feedsMd5 = md5Next() == block->from;
    const bool feedsSignature = signatureNext() == block->from;
    if (feedsMd5) feeds.push_back({m_md5.context.get(), {bytes}});
    if (feedsSignature) {
        DigestFeed feed{m_signature.context.get(), {}};
        for (const auto& range : m_content->ranges) {
            // Cuts the range to the block and makes it relative to the buffer: for block 1000 to
            // 2000 and a range at 1500 of length 200, the piece is subspan(500, 200). Bytes in
            // gaps between ranges are read but not fed.
            const std::uint64_t from = std::max(range.offset, block->from);
            const std::uint64_t to = std::min(range.offset + range.length, block->to);
            if (from < to) feed.pieces.push_back(bytes.subspan(from - block->from, to - from));
        }
        feeds.push_back(std::move(feed));
    }
    if (!m_lanes.update(feeds)) return fail(ENOMEM);
    // Positions move only after the lanes have taken the bytes, so they never claim more than was
    // digested.
    if (feedsMd5) m_md5.position = block->to;
    // The block may run past the covered end for the MD5's sake. With content {0,500} and a block
    // to 1000, the position stays at 500; if {0,800} is adopted later, both clip to {0,500} and
    // digesting goes on from there. A position of 1000 would make them differ and force a restart.
    if (feedsSignature) m_signature.position = std::min(block->to, endOf(*m_content));
    return Step::Worked;
}

// True means that content was adopted, false that there is nothing new and the step can go on to a
// block.
bool DigestFollower::learnContent(const FinalBytes& final, const PackageDigests::Wanted& wanted,
                                  const std::optional<codesign::SignedContent>& checkedContent) {
    if (checkedContent) {
        if (m_contentComplete && m_content == checkedContent) return false;
        adopt(*checkedContent, true);
        return true;
    }
    // One preview for each new state of the final bytes is enough; repeating it on the same bytes
    // would learn nothing more.
    if (!wanted.signature || m_contentComplete || m_previewedAt == final) return false;
    m_previewedAt = final;
    // Lets the parser see the full size but refuses reads of bytes that are not final yet, so a
    // guess never rests on data that may still change.
    BoundedReader partial(final.size,
                          [this, final](std::uint64_t offset, std::span<std::uint8_t> out) {
                              return final.contains(offset, out.size()) && readFully(offset, out);
                          });
    const auto preview = codesign::previewSignedContent(partial);
    // The same content is worth adopting again only if it is now known to be complete.
    if (!preview || (m_content == preview->content && !preview->complete)) return false;
    adopt(preview->content, preview->complete);
    return true;
}

// Keeps what was digested when the new content begins exactly as the old
// one did up to there, in the same digest; otherwise starts over.
void DigestFollower::adopt(const codesign::SignedContent& content, bool complete) {
    const std::uint64_t done = m_signature.position;
    const bool continues =
        m_content && m_signature.context &&
        codesign::SignedContent{m_content->digestType, rangesBefore(m_content->ranges, done)} ==
            codesign::SignedContent{content.digestType, rangesBefore(content.ranges, done)};
    // A digest cannot give back bytes it has taken, so a difference before the current position
    // means a new context at offset 0. Differences after it do no harm.
    if (!continues) m_signature = {freshDigest(content.digestType), 0};
    m_content = content;
    m_contentComplete = complete;
}

std::optional<std::uint64_t> DigestFollower::md5Next() const {
    if (!m_md5.context || m_md5.position >= m_size) return std::nullopt;
    return m_md5.position;
}

// Skips empty ranges and gaps: with {0,100} and {200,50}, position 100 gives 200, and position 220
// gives 220. Nothing means all known content is in, or that there is no content or context.
std::optional<std::uint64_t> DigestFollower::signatureNext() const {
    if (!m_signature.context || !m_content) return std::nullopt;
    for (const auto& range : m_content->ranges) {
        const std::uint64_t end = range.offset + range.length;
        if (range.length > 0 && end > m_signature.position)
            return std::max(range.offset, m_signature.position);
    }
    return std::nullopt;
}

// The next block every digest at its start can take together; it stops
// where a digest further on waits, so that the digests meet and share reads.
std::optional<DigestFollower::Block> DigestFollower::nextBlock(const FinalBytes& final) const {
    const auto md5 = md5Next();
    const auto signature = signatureNext();
    if (!md5 && !signature) return std::nullopt;
    // A digest with nothing left counts as UINT64_MAX, so the other one sets the start.
    const std::uint64_t from = std::min(md5.value_or(UINT64_MAX), signature.value_or(UINT64_MAX));
    // Blocks come only from the unbroken final part at the front, while a preview may read
    // whatever final.contains accepts.
    if (from >= final.prefixEnd || from >= m_size) return std::nullopt;
    std::uint64_t to = std::min({from + kBlockSize, final.prefixEnd, m_size});
    // If the signature restarts at 0 with the MD5 at 2.5 MiB, it reads alone from 0 to 1, 1 to 2
    // and 2 to 2.5 MiB; from there one read serves both.
    for (const auto next : {md5, signature}) {
        if (next && *next > from) to = std::min(to, *next);
    }
    return Block{from, to};
}

bool DigestFollower::readFully(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A file shorter than its final bytes claim cannot be digested.
        if (got <= 0) {
            fail(got < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

DigestFollower::Step DigestFollower::fail(int error) {
    m_error = error;
    return Step::Failed;
}

std::optional<std::string> DigestFollower::md5Hex() const {
    if (m_error != 0 || !m_md5.context || m_md5.position != m_size) return std::nullopt;
    return codesign::lowercaseHex(codesign::digestValue(m_md5.context.get()));
}

codesign::MdContextPtr DigestFollower::signatureDigest(
    const codesign::SignedContent& content) const {
    // The content must equal the digested one in type and ranges, and none of its bytes may be
    // outstanding. The caller gets a copy, so finishing it leaves the running context usable.
    if (m_error != 0 || m_content != content || signatureNext()) return nullptr;
    codesign::MdContextPtr copy(EVP_MD_CTX_new());
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_signature.context.get()) != 1) return nullptr;
    return copy;
}

}  // namespace platform
