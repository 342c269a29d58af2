/*
 * Computes the MD5 of a package file and compares it with two expected values. The path overloads
 * build a digest object for one use, while the comparing overload works on one the caller already
 * holds.
 */
#include <easylogging++.h>

#include "download/download_impl.h"

namespace {

constexpr platform::PackageDigests::Wanted kMd5Only{true, false};

}  // namespace

std::string CDownLoadImpl::fileMD5(const std::string& path) {
    platform::PackageDigests digests(path, kMd5Only);
    // An empty string stands for a digest that could not be computed.
    return digests.md5Hex().value_or("");
}

int CDownLoadImpl::checkMD5(const std::string& path, const std::string& expected,
                            const std::string& expectedExtra) {
    platform::PackageDigests digests(path, kMd5Only);
    return checkMD5(digests, expected, expectedExtra);
}

int CDownLoadImpl::checkMD5(platform::PackageDigests& package, const std::string& expected,
                            const std::string& expectedExtra) {
    const auto digest = package.md5Hex();
    if (!digest) {
        LOG(INFO) << " [Error] : Error opening file " << package.path() << " ErrorCode "
                  << package.readError();
        // An unreadable file gives the same 0 as a mismatch; only the log line tells them apart.
        return 0;
    }
    return *digest == expected || *digest == expectedExtra ? 1 : 0;
}
