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
#include "platform/package_digests.h"

// What a save writes: the figures and every task's fields at one moment.
struct TaskSnapshot {
    std::int64_t StartPos, EndPos, DownloadedPos;
    std::string RemotePath, LocalPath;
    TaskState TaskStatus;
    std::int32_t TaskId, RequestTimes;
};

class CDownloadTaskManager : public CTaskManager {
  public:
    CDownloadTaskManager(std::string downloadAddress, std::string localPath,
                         std::string resumeFilePath, DownloadEnvironment environment);

    // Reads a consistent resume file, or builds a fresh list.
    errorcode loadDownloadTask(const std::string& eventAction);
    errorcode generateDownloadTask(const std::string& eventAction);
    // Sets ContentLength and adds its 1 MiB tasks; the last one takes the
    // remainder and ends at contentLength itself. In single-stream mode one
    // task covers the whole file.
    void buildTasks(std::int64_t contentLength);
    // The server ignores ranges: from now on (and in the resume file) the
    // download is one whole-file task; ContentLength and DownloadTime are
    // left as they are.
    void switchToSingleStream();
    bool singleStream() const { return m_singleStream; }
    // Probes the download address (following "Location:" re-probes, at most
    // maxLocationReprobes of them); 0 when no length was learned. code
    // receives the last probe's CURLcode. A probe that learned the length
    // also learned the server's validators. An answer that is not the
    // package (a web page, or another length than announced) gives 0 too,
    // with its cause in the journal; the task list then ends with
    // NotThePackage.
    std::int64_t getContentLength(int& code);

    // The current figures and tasks, for saveTasks.
    std::vector<TaskSnapshot> snapshotTasks() const;
    // Writes the resume file atomically (temporary file, sync, rename);
    // false when it could not be written.
    bool saveTasks(const std::vector<TaskSnapshot>& tasks) const;
    bool saveTasks() const { return saveTasks(snapshotTasks()); }
    void readTasks();
    // Success, TaskFileInvalid for a file that does not fit the server or
    // the disk, PackageChanged for one of another package (logged with why).
    errorcode checkTasks();
    bool taskFileExists() const;
    void reset();

    std::int64_t addDownloadTime(std::uint32_t milliseconds);
    bool allTasksFinished() const;
    // The bytes complete segments hold from the file's start on and up to
    // its end; they are never written again while this list lasts.
    platform::FinalBytes finalBytes() const;
    std::int64_t downloadedBytes() const;
    std::int32_t totalRequestTimes() const;

    const std::string& downloadAddress() const { return m_downloadAddress; }
    const std::string& resumeFilePath() const { return m_resumeFilePath; }
    std::int64_t ContentLength = 0;
    std::int64_t DownloadTime = 0;

  private:
    void report(const UsageEvent& event) const;
    // The tasks covering ContentLength: 1 MiB segments, or one whole-file task.
    void addSegmentTasks();
    // An answer that is a web page, or of another length than announced.
    bool isNotThePackage(std::string_view answer, std::int64_t length);
    // The last probe's validators when it was of the address the tasks
    // fetch from; null otherwise.
    const ServerValidators* answerOfTheTasksServer() const;
    // The local file holds the bytes the tasks claim.
    bool backedByDisk() const;
    // Removes temporary resume files that a crash left beside the resume file.
    void removeLeftoverTemporaries() const;
    // Drops the resume file and the bytes of the package it was for.
    void dropDownloadOfAnotherPackage() const;

    std::string m_downloadAddress;
    std::string m_localPath;
    std::string m_resumeFilePath;
    DownloadEnvironment m_environment;
    bool m_singleStream = false;   // kept by reset(): it is the server's way
    bool m_notThePackage = false;  // set by the probe, for good
    PackageIdentity m_recorded;    // what the resume file read says
    // The validators of the last probe that learned the length; none when
    // no probe did.
    std::optional<ServerValidators> m_answered;
    // What the tasks' requests expect: the answered validators, or the
    // recorded ones of a list loaded without an answer from its server.
    ServerValidators m_validators;
};
