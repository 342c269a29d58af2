#include "platform/signature/file_range_io.h"

#include <openssl/bio.h>

#include <algorithm>

namespace platform::codesign {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

struct PrefixSource {
    BoundedReader* file = nullptr;
    std::uint64_t length = 0;
    std::uint64_t position = 0;
};

int prefixRead(BIO* bio, char* out, int size) {
    auto* source = static_cast<PrefixSource*>(BIO_get_data(bio));
    if (size <= 0) return 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                         source->length - source->position);
    if (wanted == 0) return 0;
    std::span<std::uint8_t> target(reinterpret_cast<std::uint8_t*>(out), wanted);
    if (!source->file->read(source->position, target)) return -1;
    source->position += wanted;
    return static_cast<int>(wanted);
}

long prefixControl(BIO* bio, int command, long, void*) {
    const auto* source = static_cast<const PrefixSource*>(BIO_get_data(bio));
    switch (command) {
        case BIO_CTRL_EOF:
            return source->position == source->length ? 1 : 0;
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            return 0;
    }
}

int prefixDestroy(BIO* bio) {
    delete static_cast<PrefixSource*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

BIO_METHOD* prefixMethod() {
    // Created once and kept for the life of the process, as OpenSSL's own are.
    static BIO_METHOD* method = [] {
        BIO_METHOD* created =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "file prefix");
        if (created) {
            BIO_meth_set_read(created, prefixRead);
            BIO_meth_set_ctrl(created, prefixControl);
            BIO_meth_set_destroy(created, prefixDestroy);
        }
        return created;
    }();
    return method;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> digestRanges(BoundedReader& file, const EVP_MD* md,
                                                      std::span<const ByteRange> ranges) {
    const MdContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return std::nullopt;
    std::vector<std::uint8_t> block(kBlockSize);
    for (const ByteRange& range : ranges) {
        for (std::uint64_t done = 0; done < range.length;) {
            const std::size_t size =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, range.length - done));
            if (!file.read(range.offset + done, std::span(block.data(), size)) ||
                EVP_DigestUpdate(context.get(), block.data(), size) != 1)
                return std::nullopt;
            done += size;
        }
    }
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;
    digest.resize(length);
    return digest;
}

BioPtr openFilePrefixBio(BoundedReader& file, std::uint64_t length) {
    BIO_METHOD* method = prefixMethod();
    if (!method) return nullptr;
    BioPtr bio(BIO_new(method));
    if (!bio) return nullptr;
    BIO_set_data(bio.get(), new PrefixSource{&file, std::min(length, file.size()), 0});
    BIO_set_init(bio.get(), 1);
    return bio;
}

}  // namespace platform::codesign
