// Results of the task-list and driver operations.
#pragma once

enum class errorcode : int {
    Success = 1,
    TaskFileInvalid = 3,
    NoContentLength = 6,
    FileOpenFailed = 7,
    NoSpace = 8,        // the file's disk cannot hold what is left to download
    NotThePackage = 9,  // the answer is a web page or another length, not the package
    // The resume file is of another package than the one now announced or served.
    PackageChanged = 10,
};
