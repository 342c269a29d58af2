// The engine's only contact with the network: one libcurl easy handle and
// the transfers made on it. Every transfer is limited to http and https.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/transfer_handle.h"
#include "download/download_environment.h"
#include "download/package_identity.h"

struct DownloadTask;

// What a ranged request writes into: the shared output file, guarded by the
// process-wide file mutex, at the positions of one task.
struct SegmentSink {
    std::FILE* file = nullptr;
    DownloadTask* task = nullptr;
    int writeError = 0;  // the errno of the first write that failed, 0 while none did
};

// The process-wide "mutex_for_downloadthread": every write into any output
// file, and the DownloadedPos update that goes with it, happen under it.
std::mutex& downloadFileMutex();

class CLibcurlTool {
  public:
    explicit CLibcurlTool(const DownloadLimits& limits = {});

    // Fetches bytes firstByte..lastByte of address into the sink's file at
    // the task's DownloadedPos. Only a 206 answer whose Content-Range starts
    // at firstByte, or a 200 answer to a range starting at 0, is written.
    // A single-stream task asks for the whole file, without a range.
    CURLcode httpDownloadContent(const std::string& address, std::int64_t firstByte,
                                 std::int64_t lastByte, SegmentSink& sink);
    // The HTTP status of the last response of the last transfer; 0 when
    // none arrived.
    long responseCode() const;
    // The last ranged request was answered from another package than its
    // task's validators name; nothing of it was written.
    bool answeredAnotherPackage() const { return m_answeredAnotherPackage; }
    // Response headers of address (every response of a redirect chain), cut
    // to 2000 bytes.
    CURLcode fetchHeaders(const std::string& address, std::string& headers);
    // The start of the response body, cut to 200000 bytes.
    CURLcode fetchPage(const std::string& address, std::string& page);
    // A form POST on a handle of its own, trusting what every transfer of the
    // program trusts; the answer is appended to response.
    static CURLcode postText(const std::string& address, const std::string& body,
                             std::string& response);
    // One log line for a failed transfer.
    static void figureError(CURLcode code);

  private:
    // A header probe (headersOnly) or a page fetch, cut to limit bytes.
    CURLcode fetchText(const std::string& address, std::string& text, std::size_t limit,
                       bool headersOnly);

    base::TransferHandle m_handle;
    DownloadLimits m_limits;
    bool m_answeredAnotherPackage = false;
};

// One ranged request in flight: where its bytes go, the byte it asked for
// first, and what the final response of a redirect chain said so far.
struct RangedRequest {
    SegmentSink* sink = nullptr;
    std::int64_t firstByte = 0;
    // Where this transfer's next byte goes. It can be one ahead of the task's
    // DownloadedPos, which never claims an unwritten last byte.
    std::int64_t nextPos = 0;
    long status = 0;
    std::string contentRange;  // the value, without leading blanks
    // The final response's validators, and whether they name another
    // package than the task's.
    ServerValidators validators;
    bool anotherPackage = false;
    enum class Verdict { Pending, Accepted, Refused } verdict = Verdict::Pending;
};

// Whether a response may be written at the requested first byte: a 206 whose
// Content-Range starts there, or a 200 when the range starts at 0.
bool rangeAnswerAccepted(long status, std::string_view contentRange, std::int64_t firstByte);

// libcurl's receive handler for ranged downloads; request is a RangedRequest.
std::size_t downloadFunc(char* data, std::size_t size, std::size_t count, void* request);
// libcurl's header handler for ranged downloads; request is a RangedRequest.
std::size_t rangedHeaderFunc(char* data, std::size_t size, std::size_t count, void* request);
