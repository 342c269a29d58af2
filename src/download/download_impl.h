// What the installation worker sees of the download engine: one download
// with ten workers, watched until it completes, stalls or loses the
// network, and the MD5 check of the result.
#pragma once

#include <string>

#include "download/download_environment.h"

class CDownLoadImpl {
  public:
    // 1 complete; -1 could not start or ended incomplete; -2 no network;
    // -3 no progress for the stall limit; -4 a CDN address needed more than
    // three requests per segment.
    static int SuperDownloadFile(const std::string& address, const std::string& localPath);
    static int SuperDownloadFile(const std::string& address, const std::string& localPath,
                                 const DownloadEnvironment& environment);

    // 1 when the file's MD5 (lowercase hex) equals one of the expected texts.
    static int checkMD5(const std::string& path, const std::string& expected,
                        const std::string& expectedExtra);
    // The lowercase hex MD5 of the whole file; empty when it cannot be read.
    static std::string fileMD5(const std::string& path);
};
