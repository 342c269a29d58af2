#include "download/download_thread.h"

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
    CLibcurlTool tool(m_limits);
    SegmentSink sink{m_file, task};
    // A failed or short transfer shows in DownloadedPos; the next run goes on from there.
    tool.httpDownloadContent(task->RemotePath, task->DownloadedPos.load(), task->EndPos, sink);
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
