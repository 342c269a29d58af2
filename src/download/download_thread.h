// Workers and pool specialised for downloading: the pool opens the shared
// output file; each run makes at most one ranged request for its task.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "download/download_environment.h"
#include "download/libcurl_tool.h"
#include "download/thread_pool.h"
#include "download/worker_signals.h"
#include "platform/disk_space.h"

class CDownloadThread : public CThread {
  public:
    CDownloadThread(std::FILE* file, DownloadLimits limits, WorkerSignals& signals);

  protected:
    int run() override;

  private:
    // After a request: tells the pool when the server ignored the range or
    // answered from another package, and pauses after one that made no real
    // progress: one that brought nothing, or an answer that ended short of
    // what it announced.
    void judgeRequest(DownloadTask& task, std::int64_t from, CURLcode code);

    std::FILE* m_file;
    DownloadLimits m_limits;
    WorkerSignals& m_signals;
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
    // Drops the bytes past length that an older, longer file of the same
    // name left; call while no worker runs.
    void cutFileTo(std::int64_t length);
    // A worker saw the server answer a range with the whole file.
    bool rangesIgnored() const { return m_signals.rangesIgnored(); }
    // The free space of the output file's disk; nothing before the file is
    // open or when it cannot be examined.
    std::optional<platform::DiskSpace> diskSpace() const;
    // A worker's write found the disk full.
    bool noSpace() const { return m_signals.noSpace(); }
    // A worker saw an answer from another package than the tasks name.
    bool packageChanged() const { return m_signals.packageChanged(); }
    // How the latest request of any worker ended.
    RequestEnd lastRequestEnd() const { return m_signals.lastRequestEnd(); }
    // Cuts the workers' retry pauses short; any thread may call it.
    void interruptPauses() { m_signals.stop(); }

  private:
    std::string m_localPath;
    DownloadLimits m_limits;
    WorkerSignals m_signals;
    std::FILE* m_file = nullptr;
};
