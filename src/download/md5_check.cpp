#include <easylogging++.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "download/download_impl.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr std::size_t kReadBlock = 1 << 20;

}  // namespace

std::string CDownLoadImpl::fileMD5(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        LOG(INFO) << " [Error] : Error opening file " << path << " ErrorCode " << errno;
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
    // Reads to the end, whatever the size: the digest covers files beyond 4 GiB.
    std::vector<unsigned char> block(kReadBlock);
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(context.get(), block.data(), got) != 1) return {};
    }
    if (std::ferror(file.get())) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

int CDownLoadImpl::checkMD5(const std::string& path, const std::string& expected,
                            const std::string& expectedExtra) {
    const std::string digest = fileMD5(path);
    if (digest.empty()) return 0;
    return digest == expected || digest == expectedExtra ? 1 : 0;
}
