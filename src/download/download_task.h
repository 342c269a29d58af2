// One segment of a download and the plain task record it extends.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "download/package_identity.h"

inline constexpr std::int64_t kSegmentSize = 1048576;
// The largest download accepted (1 TiB): keeps the task list and every
// position sum far from overflow, whatever a server or a resume file says.
inline constexpr std::int64_t kMaxContentLength = std::int64_t{1} << 40;

// Where a task stands; the resume file keeps the numbers.
enum class TaskState : std::int32_t {
    New = 0,        // not requested yet
    Finished = 1,   // its last byte confirmed in the file by a worker
    Attempted = 2,  // a request ended, complete or not
    Assigned = 3,   // handed to a worker
};

struct Task {
    // Written by the worker holding the task, read by the driver.
    std::atomic<TaskState> TaskStatus{TaskState::New};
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
    // Not saved: what the server said of the package when the list was
    // made; a ranged request carries it in If-Range, and an answer from
    // another package is never written.
    ServerValidators Validators;
    // Not saved: requests in a row that brought no byte; each is followed
    // by a longer pause. Touched only by the worker holding the task.
    int FailedRequests = 0;
};
