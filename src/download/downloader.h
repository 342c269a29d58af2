// One download: the task list, the worker pool and the driver thread that
// hands tasks to idle workers, requeues unfinished ones, keeps the progress
// figures and saves the resume file at each 10 % step and at the stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download/download_environment.h"
#include "download/download_task_manager.h"
#include "download/download_thread.h"
#include "download/errorcode.h"

struct DownloadInfo {
    std::uint64_t tick = 0;       // clock at the last update
    std::int64_t downloaded = 0;  // CDownloadTaskManager::downloadedBytes
    double percent = 0;           // cut to two decimals
    std::int64_t totalTime = 0;   // DownloadTime after the update, ms
    std::int32_t requestTimes = 0;
};

// downloaded / contentLength in percent, cut to two decimals; 0 without a length.
double progressPercent(std::int64_t downloaded, std::int64_t contentLength);
// Bytes per second in whole thousands, as the progress display has always shown it.
std::int64_t averageSpeedOf(std::int64_t downloaded, std::int64_t totalTime);

class CDownloader {
  public:
    enum class State : std::int32_t { Stopping = 0, Running = 1, Waiting = 2 };

    // Starts the driver thread at once, in the waiting state.
    CDownloader(std::string downloadAddress, std::string localPath, std::string resumeFilePath,
                int threadCount, DownloadEnvironment environment);
    // Stops the driver if needed and waits for it.
    ~CDownloader();
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    // NoSpace when the file's disk cannot hold what is left to download.
    errorcode downloadInit(const std::string& eventAction);
    void start();
    void stop();
    // Waits for the driver thread to end.
    void join();
    void updateInfo();

    // One consistent snapshot of the figures.
    DownloadInfo info() const;
    std::int64_t averageSpeed() const;
    State state() const { return m_state.load(); }
    bool started() const { return m_started.load(); }
    // A write found the disk full; the driver stopped handing out tasks.
    bool noSpace() const { return m_pool.noSpace(); }
    std::int64_t contentLength() const;
    std::int32_t tasksCount() const;
    // How the latest request of any worker ended.
    RequestEnd lastRequestEnd() const { return m_pool.lastRequestEnd(); }

  private:
    void downloaderThread();
    // True when the driver has ended.
    bool stopPass();
    void runPass(int& savedSteps);
    // The file's disk has room for the bytes still missing.
    bool roomForTheRest() const;
    // Waits for the busy workers, then fetches the whole file as one task.
    void switchToSingleStream(int& savedSteps);
    // Flushes the output file and saves the tasks as they are on the disk.
    void save();
    // Tells the digests which bytes complete segments hold, before any
    // worker may write them again.
    void publishFinalBytes();

    DownloadEnvironment m_environment;
    int m_threadCount;
    std::atomic<State> m_state{State::Waiting};
    std::atomic<bool> m_started{false};
    bool m_flushFailed = false;  // driver thread only
    // The task list's count, published for the facade's thread: the driver
    // changes it when the server turns out to ignore ranges.
    std::atomic<std::int32_t> m_tasksCount{0};
    mutable std::mutex m_infoLock;
    DownloadInfo m_info;  // guarded by m_infoLock
    CDownloadTaskManager m_tasks;
    CDownloadThreadManager m_pool;
    std::thread m_driver;  // last: it starts once everything above exists
};
