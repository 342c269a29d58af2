/*
 * Turns a download address into the list of segment tasks that the workers fetch, and answers
 * questions about that list. loadDownloadTask() is the way in: it keeps a resume file's list that
 * passes checkTasks(), while a missing or rejected one leads to generateDownloadTask(), unless the
 * server's answer was not the package. A learned length then passes through buildTasks() to
 * addSegmentTasks(), which creates the tasks. The figures at the end are worked out from the
 * tasks' atomic fields at each call, so they can change between two calls while workers run.
 */
#include "download/download_task_manager.h"

#include <easylogging++.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>
#include <utility>

namespace {

// The log text for a length that was not learned spells this number out and has to change with it.
constexpr int kProbeAttempts = 5;

// "Success", "error:N" per attempt, padded with "Null" to five, joined by "/".
std::string joinOutcomes(std::vector<std::string> outcomes) {
    // Resizing also guarantees the element that front() needs. A failure with code 28 followed by
    // a success gives "error:28/Success/Null/Null/Null".
    outcomes.resize(kProbeAttempts, "Null");
    std::string joined = outcomes.front();
    for (std::size_t i = 1; i < outcomes.size(); ++i) joined += "/" + outcomes[i];
    return joined;
}

}  // namespace

CDownloadTaskManager::CDownloadTaskManager(std::string downloadAddress, std::string localPath,
                                           std::string resumeFilePath,
                                           DownloadEnvironment environment)
    : m_downloadAddress(std::move(downloadAddress)),
      m_localPath(std::move(localPath)),
      m_resumeFilePath(std::move(resumeFilePath)),
      m_environment(std::move(environment)) {}

errorcode CDownloadTaskManager::loadDownloadTask(const std::string& eventAction) {
    removeLeftoverTemporaries();
    if (!taskFileExists()) return generateDownloadTask(eventAction);
    readTasks();
    if (m_singleStream) {
        // Without ranges nothing can be resumed.
        LOG(INFO) << " Server ignores ranges, the download starts over";
        // m_singleStream survives this, so the list built next is again one whole-file task.
        reset();
        return generateDownloadTask(eventAction);
    }
    const errorcode checked = checkTasks();
    if (checked == errorcode::Success) {
        LOG(INFO) << " Load tasks from file success!";
        const ServerValidators* answered = answerOfTheTasksServer();
        m_validators = answered != nullptr ? *answered : m_recorded.validators;
        // The resume file holds neither the validators nor the last-segment mark, so a reloaded
        // list gets both here before a worker sees it.
        for (const auto& task : allTasks()) task->Validators = m_validators;
        allTasks().back()->LastSegment = true;  // checked: the list is contiguous
        return errorcode::Success;
    }
    if (checked == errorcode::NotThePackage) {
        // What the earlier run left belongs to the package: kept for later.
        reset();
        return checked;
    }
    if (checked == errorcode::PackageChanged) {
        dropDownloadOfAnotherPackage();
    } else {
        LOG(INFO) << " taskinfo file error";
    }
    // The rejected tasks must go first, since addSegmentTasks() adds to the list without emptying
    // it.
    reset();
    return generateDownloadTask(eventAction);
}

errorcode CDownloadTaskManager::generateDownloadTask(const std::string& eventAction) {
    std::vector<std::string> outcomes;
    std::int64_t length = 0;
    for (int attempt = 1; attempt <= kProbeAttempts; ++attempt) {
        int code = 0;
        length = getContentLength(code);
        if (length > 0) {
            outcomes.emplace_back("Success");
            break;
        }
        outcomes.push_back("error:" + std::to_string(code));
        // Asked again, the server gives the same page.
        if (m_notThePackage) break;
        if (attempt < kProbeAttempts)
            std::this_thread::sleep_for(m_environment.limits.probeRetryDelay);
    }
    const std::string joined = joinOutcomes(std::move(outcomes));
    if (!eventAction.empty()) {
        report({"GetSize", eventAction, joined});
        LOG(INFO) << " GetSize: " << eventAction << ", " << joined;
    }
    // Tested before the length: a refused answer also leaves length at 0 and would otherwise be
    // returned as NoContentLength. The usage event above has been sent by then in either case.
    if (m_notThePackage) return errorcode::NotThePackage;
    if (length <= 0) {
        LOG(INFO) << " [Error]: "
                  << "Get ContentLength Fail, tried 5 times";
        return errorcode::NoContentLength;
    }
    m_validators = m_answered.value_or(ServerValidators{});
    buildTasks(length);
    return errorcode::Success;
}

void CDownloadTaskManager::buildTasks(std::int64_t contentLength) {
    ContentLength = contentLength;
    addSegmentTasks();
}

// ContentLength must be known already, because the single task ends there. The flag is set before
// the rebuild, as addSegmentTasks() reads it to choose the count.
void CDownloadTaskManager::switchToSingleStream() {
    m_singleStream = true;
    clear();
    addSegmentTasks();
}

void CDownloadTaskManager::addSegmentTasks() {
    // The division rounds down and the last task absorbs the rest, so that one can approach 2 MiB.
    // For 2621440 bytes (2.5 MiB) count is 2: the first task runs from 0 to 1048575, the second
    // from 1048576 to 2621440. A file below 1 MiB would give 0, which max() raises to one task.
    const std::int64_t count =
        m_singleStream ? 1 : std::max<std::int64_t>(ContentLength / kSegmentSize, 1);
    for (std::int64_t k = 1; k <= count; ++k) {
        auto task = std::make_unique<DownloadTask>();
        task->StartPos = (k - 1) * kSegmentSize;
        task->DownloadedPos = task->StartPos;
        task->EndPos = k < count ? k * kSegmentSize - 1 : ContentLength;
        // A probe that followed redirects has replaced m_downloadAddress by the last target, so
        // the segments are requested from there directly.
        task->RemotePath = m_downloadAddress;
        task->LocalPath = m_localPath;
        task->TaskId = static_cast<std::int32_t>(k);
        task->LastSegment = k == count;
        task->SingleStream = m_singleStream;
        task->Validators = m_validators;
        addTask(std::move(task));
    }
    takeFromTheFirstSegment();
    TasksCount = static_cast<std::int32_t>(count);
}

// Copies plain values out of the atomics, so that a save can take its time writing while workers
// move the tasks on.
std::vector<TaskSnapshot> CDownloadTaskManager::snapshotTasks() const {
    std::vector<TaskSnapshot> tasks;
    tasks.reserve(allTasks().size());
    for (const auto& task : allTasks()) {
        tasks.push_back({task->StartPos, task->EndPos, task->DownloadedPos.load(), task->RemotePath,
                         task->LocalPath, task->TaskStatus.load(), task->TaskId,
                         task->RequestTimes.load()});
    }
    return tasks;
}

// Tests by opening for reading, so a resume file that exists but cannot be read counts as absent
// and a fresh list is built.
bool CDownloadTaskManager::taskFileExists() const {
    std::FILE* file = std::fopen(m_resumeFilePath.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Works on memory alone and leaves the files on the disk. The address reached by redirects stays,
// and so does m_answered, which the next probe clears itself.
void CDownloadTaskManager::reset() {
    clear();
    ContentLength = 0;
    DownloadTime = 0;
    m_recorded = {};
    m_validators = {};
}

std::int64_t CDownloadTaskManager::addDownloadTime(std::uint32_t milliseconds) {
    DownloadTime += milliseconds;
    return DownloadTime;
}

platform::FinalBytes CDownloadTaskManager::finalBytes() const {
    const auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(ContentLength, 0));
    // A complete segment holds its EndPos byte too, except the last, whose
    // EndPos is the length itself.
    const auto complete = [](const DownloadTask& task) {
        return task.DownloadedPos.load() == task.EndPos;
    };
    // One past the segment's last byte, held between 0 and the length so that the unsigned
    // comparisons below cannot wrap.
    const auto endOf = [length](const DownloadTask& task) {
        const std::int64_t end = task.LastSegment ? task.EndPos : task.EndPos + 1;
        return std::min(static_cast<std::uint64_t>(std::max<std::int64_t>(end, 0)), length);
    };
    const auto& tasks = allTasks();
    // Walks forward until a segment is incomplete or does not start where the previous one ended.
    // With three 1 MiB segments of which only the middle one is incomplete, prefixEnd stops at
    // 1048576.
    std::uint64_t prefixEnd = 0;
    for (const auto& task : tasks) {
        if (static_cast<std::uint64_t>(task->StartPos) != prefixEnd || !complete(*task)) break;
        prefixEnd = endOf(*task);
    }
    // The same walk from the end: in that example suffixStart comes down from 3145728 to 2097152.
    // When every segment is complete the two ranges overlap, with prefixEnd at the length and
    // suffixStart at 0.
    std::uint64_t suffixStart = length;
    for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
        if (endOf(**task) != suffixStart || !complete(**task)) break;
        suffixStart = static_cast<std::uint64_t>((*task)->StartPos);
    }
    return {length, prefixEnd, suffixStart};
}

// An empty list counts as finished too, so the answer means something only once tasks have been
// added.
bool CDownloadTaskManager::allTasksFinished() const {
    return std::all_of(allTasks().begin(), allTasks().end(),
                       [](const auto& task) { return task->TaskStatus == TaskState::Finished; });
}

std::int64_t CDownloadTaskManager::downloadedBytes() const {
    return std::accumulate(allTasks().begin(), allTasks().end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& task) {
                               return sum + task->DownloadedPos.load() - task->StartPos + 1;
                           });
}

// Counts the requests of the present tasks only; a rebuilt list starts again from zero.
std::int32_t CDownloadTaskManager::totalRequestTimes() const {
    return std::accumulate(
        allTasks().begin(), allTasks().end(), std::int32_t{0},
        [](std::int32_t sum, const auto& task) { return sum + task->RequestTimes.load(); });
}

void CDownloadTaskManager::report(const UsageEvent& event) const {
    // A sink may be left unset; calling an empty std::function would throw std::bad_function_call.
    if (m_environment.report) m_environment.report(event);
}
