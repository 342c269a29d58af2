#include "download/downloader.h"

#include <easylogging++.h>

#include <chrono>
#include <utility>
#include <vector>

#include "download/libcurl_tool.h"

namespace {

void sleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace

double progressPercent(std::int64_t downloaded, std::int64_t contentLength) {
    if (contentLength <= 0) return 0;
    // Integer arithmetic cuts exactly where a floating product could land just
    // below a step; 128 bits keep the product exact for any length.
    const auto hundredths =
        static_cast<std::int64_t>(static_cast<__int128>(downloaded) * 10000 / contentLength);
    return static_cast<double>(hundredths) / 100;
}

std::int64_t averageSpeedOf(std::int64_t downloaded, std::int64_t totalTime) {
    if (totalTime == 0) return 0;
    return downloaded / totalTime * 1000;
}

CDownloader::CDownloader(std::string downloadAddress, std::string localPath,
                         std::string resumeFilePath, int threadCount,
                         DownloadEnvironment environment)
    : m_environment(std::move(environment)),
      m_threadCount(threadCount),
      m_tasks(std::move(downloadAddress), localPath, std::move(resumeFilePath), m_environment),
      m_pool(std::move(localPath), m_environment.limits) {
    m_info.tick = m_environment.tickCount();
    m_driver = std::thread(&CDownloader::downloaderThread, this);
}

CDownloader::~CDownloader() {
    stop();
    join();
}

errorcode CDownloader::downloadInit(const std::string& eventAction) {
    if (m_pool.createThreads(m_threadCount) == 0) return errorcode::FileOpenFailed;
    const errorcode code = m_tasks.loadDownloadTask(eventAction);
    if (code == errorcode::Success) {
        if (!roomForTheRest()) return errorcode::NoSpace;
        m_pool.cutFileTo(m_tasks.ContentLength);
        m_tasksCount.store(m_tasks.TasksCount);
        m_started.store(false);
        return errorcode::Success;
    }
    LOG(INFO) << " [Error]: "
              << "error to loadDownloadTask";
    return code;
}

bool CDownloader::roomForTheRest() const {
    const auto space = m_pool.diskSpace();
    // A file system that cannot be examined is left to the writes to judge.
    if (!space) return true;
    const std::int64_t missing = m_tasks.ContentLength - m_tasks.downloadedBytes();
    if (missing <= 0 || space->availableToUser >= static_cast<std::uint64_t>(missing)) return true;
    LOG(INFO) << " Not enough free space for the download: " << missing << " bytes missing, "
              << space->availableToUser << " free";
    return false;
}

void CDownloader::start() {
    m_state.store(State::Running);
}

void CDownloader::stop() {
    m_state.store(State::Stopping);
    // Workers waiting before a retry end their run now.
    m_pool.interruptPauses();
}

void CDownloader::join() {
    if (m_driver.joinable()) m_driver.join();
}

void CDownloader::updateInfo() {
    const std::uint64_t tick = m_environment.tickCount();
    const std::int64_t downloaded = m_tasks.downloadedBytes();
    std::uint64_t previousTick = 0;
    {
        std::lock_guard lock(m_infoLock);
        previousTick = m_info.tick;
    }
    if (tick == previousTick) return;
    DownloadInfo next;
    next.tick = tick;
    next.downloaded = downloaded;
    next.totalTime = m_tasks.addDownloadTime(static_cast<std::uint32_t>(tick - previousTick));
    next.percent = progressPercent(downloaded, m_tasks.ContentLength);
    next.requestTimes = m_tasks.totalRequestTimes();
    std::lock_guard lock(m_infoLock);
    m_info = next;
}

DownloadInfo CDownloader::info() const {
    std::lock_guard lock(m_infoLock);
    return m_info;
}

std::int64_t CDownloader::averageSpeed() const {
    const DownloadInfo current = info();
    return averageSpeedOf(current.downloaded, current.totalTime);
}

std::int64_t CDownloader::contentLength() const {
    return m_tasks.ContentLength;
}

std::int32_t CDownloader::tasksCount() const {
    return m_tasksCount.load();
}

void CDownloader::downloaderThread() {
    int savedSteps = 0;
    for (;;) {
        switch (m_state.load()) {
            case State::Stopping:
                if (stopPass()) return;
                break;
            case State::Waiting:
                sleepFor(std::chrono::milliseconds(1));
                break;
            case State::Running:
                runPass(savedSteps);
                break;
        }
    }
}

bool CDownloader::stopPass() {
    if (m_pool.hasBusyThreads()) {
        m_pool.reclaimIdleThreads();
        m_tasks.requeueUnfinishedTasks();
        updateInfo();
        // Running requests end within their time limit; no need to spin meanwhile.
        sleepFor(std::chrono::milliseconds(1));
        return false;
    }
    if (!m_tasks.allTasksFinished()) {
        LOG(INFO) << " Stopping Download,"
                  << "Mission Failed";
        save();
    }
    m_pool.stopIdleThreads();
    updateInfo();
    LOG(INFO) << " Stopping Download,"
              << "Update DownloadInfo";
    save();
    LOG(INFO) << " Download Stopped！";
    return true;
}

void CDownloader::runPass(int& savedSteps) {
    if (m_pool.noSpace()) {
        // Every further write would fail the same way: no more requests.
        LOG(INFO) << " No space left for the download, stopping";
        m_state.store(State::Stopping);
        return;
    }
    if (m_pool.packageChanged()) {
        // The file on the server is no longer the one the tasks are for. The
        // next download finds the change when it probes and starts over.
        LOG(INFO) << " Package changed on the server during the download";
        m_state.store(State::Stopping);
        return;
    }
    if (m_pool.rangesIgnored() && !m_tasks.singleStream()) {
        switchToSingleStream(savedSteps);
        return;
    }
    publishFinalBytes();
    if (info().percent / 10 > savedSteps) {
        ++savedSteps;
        save();
    }
    if (!m_tasks.hasUnfinishedTasks() && !m_pool.hasBusyThreads()) {
        m_state.store(State::Stopping);
        sleepFor(std::chrono::milliseconds(100));
        LOG(INFO) << " Download will stop";
        return;
    }
    m_started.store(true);
    m_pool.reclaimIdleThreads();
    m_tasks.requeueUnfinishedTasks();
    updateInfo();
    // A worker tells of a full disk before it is idle again, so the task it
    // failed is never handed out again.
    while (!m_pool.noSpace() && m_tasks.hasPendingTasks() && m_pool.hasIdleThreads()) {
        m_pool.assignTask(m_tasks.takeNextTask());
    }
    sleepFor(std::chrono::milliseconds(1));
}

void CDownloader::switchToSingleStream(int& savedSteps) {
    // The running requests get the same whole-file answers and end soon;
    // their tasks are replaced once none is busy.
    if (m_pool.hasBusyThreads()) {
        m_pool.reclaimIdleThreads();
        updateInfo();
        sleepFor(std::chrono::milliseconds(1));
        return;
    }
    LOG(INFO) << " Server ignores ranges, one connection for the whole file";
    m_tasks.switchToSingleStream();
    publishFinalBytes();
    m_tasksCount.store(m_tasks.TasksCount);
    savedSteps = 0;
    updateInfo();
    save();
}

void CDownloader::publishFinalBytes() {
    if (m_environment.digests != nullptr) m_environment.digests->finished(m_tasks.finalBytes());
}

void CDownloader::save() {
    // Once a flush failed (a full disk), buffered bytes may be lost while the
    // positions counted them: the last good resume file is kept for the next
    // run instead of being overwritten with claims the disk cannot back.
    if (m_flushFailed) return;
    // A download that never learned its length has nothing to resume.
    if (m_tasks.allTasks().empty()) return;
    std::vector<TaskSnapshot> snapshot;
    {
        // Positions read under the writers' lock, after the flush, are all backed by the disk.
        std::lock_guard lock(downloadFileMutex());
        if (!m_pool.flushToDiskLocked()) {
            m_flushFailed = true;
            LOG(INFO) << " Flush of the download failed, resume file kept";
            return;
        }
        snapshot = m_tasks.snapshotTasks();
    }
    m_tasks.saveTasks(snapshot);
}
