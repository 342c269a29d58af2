// How a download through CDownLoadImpl::SuperDownloadFile ended. The numbers
// are what logs, usage events and qhtool show.
#pragma once

enum class DownloadResult : int {
    Complete = 1,      // the whole file is on the disk
    Failed = -1,       // could not start, or ended incomplete
    NoNetwork = -2,    // the host lost its network
    Stalled = -3,      // no progress for the stall limit
    CdnOverused = -4,  // a CDN address needed more than three requests per segment
    // -5 is the run's own: a package that failed its signature check.
    NoSpace = -6,       // the file's disk cannot hold it, before or while downloading
    ShortAnswers = -7,  // stalled on answers that ended before what they announced
};

constexpr int resultCode(DownloadResult result) {
    return static_cast<int>(result);
}
