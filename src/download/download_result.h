// How a download through CDownLoadImpl::SuperDownloadFile ended. The numbers
// are what logs, usage events and qhtool show.
#pragma once

enum class DownloadResult : int {
    Complete = 1,      // the whole file is on the disk
    Failed = -1,       // could not start, or ended incomplete
    NoNetwork = -2,    // the host lost its network
    Stalled = -3,      // no progress for the stall limit
    CdnOverused = -4,  // a CDN address needed more than three requests per segment
    // kSignatureFailedCode (-5) is taken by the run.
    NoSpace = -6,       // the file's disk cannot hold it, before or while downloading
    ShortAnswers = -7,  // stalled on answers that ended before what they announced
};

// The run's own failure code in the same series: the package arrived but
// failed its signature check.
inline constexpr int kSignatureFailedCode = -5;

constexpr int resultCode(DownloadResult result) {
    return static_cast<int>(result);
}
