/*
 * Feeds byte ranges of a file through one OpenSSL digest in bounded blocks and reads out its
 * value. digestRanges leaves the digest open, and digestValue finalizes a copy, so the same
 * context can be read again or extended.
 */
#include "platform/signature/file_range_io.h"

#include <algorithm>

namespace platform::codesign {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

MdContextPtr digestRanges(BoundedReader& file, const EVP_MD* md,
                          std::span<const ByteRange> ranges) {
    MdContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return nullptr;
    std::vector<std::uint8_t> block(kBlockSize);
    for (const ByteRange& range : ranges) {
        for (std::uint64_t done = 0; done < range.length;) {
            // A range of 2.5 MiB is read as 1, 1 and 0.5 MiB. An empty range reads nothing.
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, range.length - done));
            if (!file.read(range.offset + done, std::span(block.data(), size)) ||
                EVP_DigestUpdate(context.get(), block.data(), size) != 1)
                return nullptr;
            done += size;
        }
    }
    return context;
}

std::vector<std::uint8_t> digestValue(const EVP_MD_CTX* context) {
    const MdContextPtr copy(EVP_MD_CTX_new());
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    // Finalizing ends a context's use for further updates, so only the copy is finalized.
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1)
        return {};
    // Shrinks the buffer from the largest digest size to the actual one, 32 bytes for SHA-256, so
    // that vectors compare by true length.
    digest.resize(length);
    return digest;
}

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

}  // namespace platform::codesign
