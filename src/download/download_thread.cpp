#include "download/download_thread.h"

#include <easylogging++.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/network_cause.h"
#include "download/libcurl_tool.h"

namespace {

constexpr long kWholeFileStatus = 200;

bool isNoSpaceError(int error) {
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

CDownloadThread::CDownloadThread(std::FILE* file, DownloadLimits limits, WorkerSignals& signals)
    : m_file(file), m_limits(std::move(limits)), m_signals(signals) {}

int CDownloadThread::run() {
    DownloadTask* task = currentTask();
    // A complete segment is only confirmed here, never by a transfer's result.
    if (task->DownloadedPos.load() == task->EndPos) {
        task->TaskStatus.store(TaskState::Finished);
        return 1;
    }
    // Without ranges there is no going on from the middle: start over.
    if (task->SingleStream) task->DownloadedPos.store(task->StartPos);
    // One handle per worker keeps its connection for the next segment, which
    // saves a connection set-up per request; the options are set anew each time.
    if (!m_tool) m_tool = std::make_unique<CLibcurlTool>(m_limits);
    SegmentSink sink{m_file, task};
    const std::int64_t from = task->DownloadedPos.load();
    // A failed or short transfer shows in DownloadedPos; the next run goes on from there.
    const CURLcode code = m_tool->httpDownloadContent(task->RemotePath, from, task->EndPos, sink);
    // Start writing the new bytes to the disk now, so that the sync before
    // the next resume-file save has little left to wait for.
    const std::int64_t to = task->DownloadedPos.load();
    if (to > from) ::sync_file_range(fileno(m_file), from, to - from, SYNC_FILE_RANGE_WRITE);
    task->RequestTimes.fetch_add(1);
    // Told before this worker is idle again, so that no task follows.
    if (isNoSpaceError(sink.writeError)) m_signals.reportNoSpace();
    judgeRequest(*task, from, code);
    task->TaskStatus.store(TaskState::Attempted);
    return 1;
}

void CDownloadThread::judgeRequest(DownloadTask& task, std::int64_t from, CURLcode code) {
    if (m_tool->answeredAnotherPackage()) {
        m_signals.reportPackageChanged();
        return;
    }
    const long status = m_tool->responseCode();
    // A 200 is the whole file; it only fits a request for the whole file.
    const bool wholeFileAsked = task.SingleStream || (from == 0 && task.LastSegment);
    if (status == kWholeFileStatus && !wholeFileAsked) {
        m_signals.reportRangesIgnored();
        return;
    }
    const std::int64_t to = task.DownloadedPos.load();
    const RequestEnd end =
        endOfRequest({code, status, to == task.EndPos, to > from, task.SingleStream});
    m_signals.noteRequestEnd(end);
    if (end == RequestEnd::Progress) {
        task.FailedRequests = 0;
        return;
    }
    // A clean but short end names no cause of its own; the box needs one.
    if (end == RequestEnd::Short && m_limits.proxies.journal)
        m_limits.proxies.journal->noteFailure(task.RemotePath,
                                              {base::NetworkCause::ShortAnswer, 0, ""});
    ++task.FailedRequests;
    m_signals.pause(
        retryPause(task.FailedRequests, m_limits.firstRetryPause, m_limits.longestRetryPause));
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
        auto thread = std::make_unique<CDownloadThread>(m_file, m_limits, m_signals);
        if (thread->start() == 0) return 0;
        addIdleThread(std::move(thread));
    }
    return n;
}

void CDownloadThreadManager::cutFileTo(std::int64_t length) {
    if (m_file == nullptr) return;
    struct stat status {};
    const int fd = fileno(m_file);
    if (::fstat(fd, &status) != 0 || status.st_size <= length) return;
    if (::ftruncate(fd, length) == 0) {
        LOG(INFO) << " Local file cut from " << status.st_size << " to " << length << " bytes";
    }
}

std::optional<platform::DiskSpace> CDownloadThreadManager::diskSpace() const {
    if (m_file == nullptr) return std::nullopt;
    return platform::diskSpaceOf(fileno(m_file));
}

bool CDownloadThreadManager::flushToDiskLocked() {
    if (m_file == nullptr) return true;  // nothing written, nothing to lose
    if (std::fflush(m_file) != 0) return false;
    return fdatasync(fileno(m_file)) == 0;
}
