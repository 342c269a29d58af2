// The segment tasks of one download: learns the content length, builds the
// 1 MiB tasks, and saves them to and reloads them from the resume file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/download_environment.h"
#include "download/errorcode.h"
#include "download/task_manager.h"

// What a save writes: the figures and every task's fields at one moment.
struct TaskSnapshot {
    std::int64_t StartPos, EndPos, DownloadedPos;
    std::string RemotePath, LocalPath;
    std::int32_t TaskStatus, TaskId, RequestTimes;
};

class CDownloadTaskManager : public CTaskManager {
  public:
    CDownloadTaskManager(std::string downloadAddress, std::string localPath,
                         std::string resumeFilePath, DownloadEnvironment environment);

    // Reads a consistent resume file, or builds a fresh list.
    errorcode loadDownloadTask(const std::string& eventAction);
    errorcode generateDownloadTask(const std::string& eventAction);
    // Sets ContentLength and adds its 1 MiB tasks; the last one takes the
    // remainder and ends at contentLength itself.
    void buildTasks(std::int64_t contentLength);
    // Probes the download address (following "Location:" re-probes, at most
    // maxLocationReprobes of them); 0 when no length was learned. code
    // receives the last probe's CURLcode.
    std::int64_t getContentLength(int& code);

    // The current figures and tasks, for saveTasks.
    std::vector<TaskSnapshot> snapshotTasks() const;
    // Writes the resume file atomically (temporary file, sync, rename);
    // false when it could not be written.
    bool saveTasks(const std::vector<TaskSnapshot>& tasks) const;
    bool saveTasks() const { return saveTasks(snapshotTasks()); }
    void readTasks();
    errorcode checkTasks();
    bool taskFileExists() const;
    void reset();

    std::int64_t addDownloadTime(std::uint32_t milliseconds);
    bool allTasksFinished() const;
    std::int64_t downloadedBytes() const;
    std::int32_t totalRequestTimes() const;

    const std::string& downloadAddress() const { return m_downloadAddress; }
    const std::string& resumeFilePath() const { return m_resumeFilePath; }
    std::int64_t ContentLength = 0;
    std::int64_t DownloadTime = 0;

  private:
    void reportEvent(const std::string& category, const std::string& action,
                     const std::string& label) const;

    std::string m_downloadAddress;
    std::string m_localPath;
    std::string m_resumeFilePath;
    DownloadEnvironment m_environment;
};

// Reading a probe's header text.
// Each ':' starts a value running to the next CR; at most 21 values, each cut
// to 49 characters, leading blank kept.
std::vector<std::string> splitHeaderValues(std::string_view headers);
// The address of the first "Location:" line; nothing when there is none.
std::optional<std::string> locationTarget(std::string_view headers);
// The total of "Content-Range:", else "Content-Length:"; nothing when neither
// is present, 0 when the number does not parse or is too large for the tasks.
std::optional<std::int64_t> contentLengthOf(std::string_view headers);
