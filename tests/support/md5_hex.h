// The MD5 of bytes in lower-case hex, computed here rather than by the code
// under test, so that a fault there cannot agree with itself.
#pragma once

#include <openssl/evp.h>

#include <string>

namespace testsupport {

inline std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace testsupport
