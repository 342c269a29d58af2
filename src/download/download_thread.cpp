#include "download/download_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "download/libcurl_tool.h"

CDownloadThread::CDownloadThread(std::FILE* file, DownloadLimits limits)
    : m_file(file), m_limits(limits) {}

int CDownloadThread::run() {
    DownloadTask* task = currentTask();
    // A complete segment is only confirmed here, never by a transfer's result.
    if (task->DownloadedPos.load() == task->EndPos) {
        task->TaskStatus.store(TaskFinished);
        return 1;
    }
    // One handle per worker keeps its connection for the next segment, which
    // saves a connection set-up per request; the options are set anew each time.
    if (!m_tool) m_tool = std::make_unique<CLibcurlTool>(m_limits);
    SegmentSink sink{m_file, task};
    const std::int64_t from = task->DownloadedPos.load();
    // A failed or short transfer shows in DownloadedPos; the next run goes on from there.
    m_tool->httpDownloadContent(task->RemotePath, from, task->EndPos, sink);
    // Start writing the new bytes to the disk now, so that the sync before
    // the next resume-file save has little left to wait for.
    const std::int64_t to = task->DownloadedPos.load();
    if (to > from) ::sync_file_range(fileno(m_file), from, to - from, SYNC_FILE_RANGE_WRITE);
    task->RequestTimes.fetch_add(1);
    task->TaskStatus.store(TaskAttempted);
    return 1;
}

CDownloadThreadManager::CDownloadThreadManager(std::string localPath, DownloadLimits limits)
    : m_localPath(std::move(localPath)), m_limits(limits) {}

CDownloadThreadManager::~CDownloadThreadManager() {
    // The threads write into m_file, so they end before it is closed.
    endAllThreads();
    if (m_file != nullptr) std::fclose(m_file);
}

int CDownloadThreadManager::createThreads(int n) {
    if (m_file == nullptr) {
        // "rb+" keeps the bytes of an earlier run; "wb+" creates the file.
        if (std::FILE* existing = std::fopen(m_localPath.c_str(), "rb")) {
            std::fclose(existing);
            m_file = std::fopen(m_localPath.c_str(), "rb+");
        } else {
            m_file = std::fopen(m_localPath.c_str(), "wb+");
        }
    }
    if (m_file == nullptr) return 0;
    for (int i = 0; i < n; ++i) {
        auto thread = std::make_unique<CDownloadThread>(m_file, m_limits);
        if (thread->start() == 0) return 0;
        addIdleThread(std::move(thread));
    }
    return n;
}

bool CDownloadThreadManager::flushToDiskLocked() {
    if (m_file == nullptr) return true;  // nothing written, nothing to lose
    if (std::fflush(m_file) != 0) return false;
    return fdatasync(fileno(m_file)) == 0;
}
