// Results of the task-list and driver operations.
#pragma once

enum class errorcode : int {
    Success = 1,
    TaskFileInvalid = 3,
    NoContentLength = 6,
    FileOpenFailed = 7,
    // The resume file is of another package than the one now announced or served.
    PackageChanged = 8,
};
