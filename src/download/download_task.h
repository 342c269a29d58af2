// One segment of a download and the plain task record it extends.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr std::int64_t kSegmentSize = 1048576;
// The largest download accepted (1 TiB): keeps the task list and every
// position sum far from overflow, whatever a server or a resume file says.
inline constexpr std::int64_t kMaxContentLength = std::int64_t{1} << 40;

enum TaskState : std::int32_t {
    TaskNew = 0,
    TaskFinished = 1,
    TaskAttempted = 2,
    TaskAssigned = 3,
};

struct Task {
    // Written by the worker holding the task, read by the driver.
    std::atomic<std::int32_t> TaskStatus{TaskNew};
    std::int32_t TaskId = 0;
};

struct DownloadTask : Task {
    std::string RemotePath;
    std::string LocalPath;
    std::int64_t StartPos = 0;
    std::int64_t EndPos = 0;  // inclusive; the content length for the last segment
    // Next byte to fetch. Written under the file mutex by the receive
    // handler, read by the driver for progress.
    std::atomic<std::int64_t> DownloadedPos{0};
    std::atomic<std::int32_t> RequestTimes{0};
    // Not saved: whether this segment ends at the content length. Only there
    // does DownloadedPos == EndPos prove that the segment's last byte arrived.
    bool LastSegment = false;
    // Not saved: the server ignores ranges, so this one task is the whole
    // file, fetched from its first byte on one connection.
    bool SingleStream = false;
    // Not saved: requests in a row that brought no byte; each is followed
    // by a longer pause. Touched only by the worker holding the task.
    int FailedRequests = 0;
};
