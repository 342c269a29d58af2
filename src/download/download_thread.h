// Workers and pool specialised for downloading: the pool opens the shared
// output file; each run makes at most one ranged request for its task.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "download/download_environment.h"
#include "download/libcurl_tool.h"
#include "download/thread_pool.h"

class CDownloadThread : public CThread {
  public:
    CDownloadThread(std::FILE* file, DownloadLimits limits);

  protected:
    int run() override;

  private:
    std::FILE* m_file;
    DownloadLimits m_limits;
    std::unique_ptr<CLibcurlTool> m_tool;  // made at the first request
};

class CDownloadThreadManager : public CThreadManager {
  public:
    CDownloadThreadManager(std::string localPath, DownloadLimits limits);
    // Joins the threads, then closes the file.
    ~CDownloadThreadManager() override;

    // Opens the output file ("rb+" when it exists, else "wb+"), then starts
    // n download threads; 0 when the file cannot be opened.
    int createThreads(int n) override;
    // Writes buffered bytes out and syncs them to the disk (true when no file
    // is open); the caller holds
    // downloadFileMutex(), so that positions read under the same lock are
    // backed by bytes on the disk.
    bool flushToDiskLocked();

  private:
    std::string m_localPath;
    DownloadLimits m_limits;
    std::FILE* m_file = nullptr;
};
