// What the installation worker sees of the download engine: one download
// with ten workers, watched until it completes, stalls or loses the
// network, and the MD5 check of the result.
#pragma once

#include <string>

#include "download/download_environment.h"
#include "download/download_result.h"
#include "platform/package_digests.h"

class CDownLoadImpl {
  public:
    static DownloadResult SuperDownloadFile(const std::string& address,
                                            const std::string& localPath,
                                            const DownloadEnvironment& environment);

    // 1 when the file's MD5 (lowercase hex) equals one of the expected texts.
    static int checkMD5(const std::string& path, const std::string& expected,
                        const std::string& expectedExtra);
    // The same for a package whose digests followed its download.
    static int checkMD5(platform::PackageDigests& package, const std::string& expected,
                        const std::string& expectedExtra);
    // The lowercase hex MD5 of the whole file; empty when it cannot be read.
    static std::string fileMD5(const std::string& path);
};
