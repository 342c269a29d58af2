#include "download/libcurl_tool.h"

#include <easylogging++.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <limits>

#include "base/proxied_transfer.h"
#include "base/text_sink.h"
#include "base/transfer_handle.h"
#include "download/download_task.h"
#include "download/response_headers.h"

namespace {

constexpr const char* kUserAgent =
    "User-Agent:Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/62.0.3202.75 Safari/537.36";
constexpr long kMaxRedirects = 5;
constexpr std::size_t kHeaderLimit = 2000;
constexpr std::size_t kPageLimit = 200000;
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr long kPostConnectTimeoutSeconds = 8;
constexpr long kPostTimeoutSeconds = 10;

// Sets options in order and remembers the first failure, after which
// nothing more is set and the transfer must not run.
class OptionSetter {
  public:
    explicit OptionSetter(CURL* handle) : m_handle(handle) {}
    template <typename T>
    void operator()(CURLoption option, T value) {
        if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_handle, option, value);
    }
    // A step that sets several options at once.
    void apply(const std::function<CURLcode(CURL*)>& step) {
        if (m_result == CURLE_OK) m_result = step(m_handle);
    }
    CURLcode result() const { return m_result; }

  private:
    CURL* m_handle;
    CURLcode m_result = CURLE_OK;
};

// The engine's redirect bound and the program's preparation of every transfer.
void setSafetyOptions(OptionSetter& set, const base::TlsTrust& trust) {
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set.apply([&trust](CURL* handle) { return base::prepareTransfer(handle, trust); });
}

void setLimits(OptionSetter& set, const DownloadLimits& limits) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.requestTimeout.count()));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
}

// A whole file on one connection may take far longer than one segment's
// time limit: only a connection that stops delivering ends it.
void setStreamLimits(OptionSetter& set, const DownloadLimits& limits) {
    const auto quiet = std::chrono::duration_cast<std::chrono::seconds>(limits.requestTimeout);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, std::max<long>(static_cast<long>(quiet.count()), 1L));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
}

CURLcode performLogged(CURL* handle, const std::string& address, const OptionSetter& set,
                       const base::ProxyServices& proxies, const std::function<void()>& restart) {
    const CURLcode code = set.result() == CURLE_OK
                              ? base::performProxied(handle, address, proxies, restart)
                              : set.result();
    if (code != CURLE_OK) CLibcurlTool::figureError(code);
    return code;
}

CURL* freshHandle(CURL* handle) {
    if (handle != nullptr) curl_easy_reset(handle);
    return handle;
}

// The bytes of one block actually written at pos; 0 when the file is unusable.
// Positional writes go straight to the descriptor: no seek, and no stream
// buffer that a crash could lose after the position was counted. A failed
// write leaves its errno in error.
std::size_t writeAt(std::FILE* file, std::int64_t pos, const char* data, std::size_t count,
                    int& error) {
    if (file == nullptr) return 0;
    const int fd = fileno(file);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, data + done, count - done, pos + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// One received block into the task's segment; a block crossing EndPos is cut there.
std::size_t writeBlock(RangedRequest& request, const char* data, std::size_t count) {
    DownloadTask& task = *request.sink->task;
    std::size_t written = 0;
    int error = 0;
    {
        std::lock_guard lock(downloadFileMutex());
        const std::int64_t pos = request.nextPos;
        const bool crosses = pos + static_cast<std::int64_t>(count) > task.EndPos;
        const std::size_t wanted =
            crosses ? static_cast<std::size_t>(std::max<std::int64_t>(task.EndPos - pos + 1, 0))
                    : count;
        written = writeAt(request.sink->file, pos, data, wanted, error);
        // A short write only advances past the bytes that reached the file.
        const std::int64_t next = written != wanted ? pos + static_cast<std::int64_t>(written)
                                  : crosses         ? task.EndPos + 1
                                                    : pos + static_cast<std::int64_t>(count);
        request.nextPos = next;
        // DownloadedPos == EndPos means complete. Before a middle segment's last
        // byte has arrived it stays one short, so that an interrupted transfer
        // fetches that byte again instead of leaving it out.
        const std::int64_t claim = std::min(next, task.EndPos);
        task.DownloadedPos = !task.LastSegment && next == task.EndPos ? claim - 1 : claim;
    }
    if (error != 0 && request.sink->writeError == 0) request.sink->writeError = error;
    if (written != count) {
        LOG(INFO) << " Thread: " << task.TaskId << " Write Error. Task id：" << task.TaskId
                  << " Download to:" << task.DownloadedPos.load() << " Receive:" << count
                  << " Write:" << written << " Task EndPos:" << task.EndPos;
    }
    return written;
}

RangedRequest::Verdict judge(RangedRequest& request) {
    const DownloadTask& task = *request.sink->task;
    // A whole-file request takes whatever package is served from its first
    // byte; an error page's validators are not the package's.
    const bool success = request.status == 200 || request.status == 206;
    if (success && !task.SingleStream &&
        answersAnotherPackage(task.Validators, request.validators)) {
        LOG(INFO) << " Answer of another package refused: ETag " << request.validators.etag
                  << ", Last-Modified " << request.validators.lastModified;
        request.anotherPackage = true;
        return RangedRequest::Verdict::Refused;
    }
    if (rangeAnswerAccepted(request.status, request.contentRange, request.firstByte)) {
        return RangedRequest::Verdict::Accepted;
    }
    LOG(INFO) << " Range refused: " << request.status << " " << request.contentRange;
    return RangedRequest::Verdict::Refused;
}

}  // namespace

std::mutex& downloadFileMutex() {
    static std::mutex mutex;
    return mutex;
}

bool rangeAnswerAccepted(long status, std::string_view contentRange, std::int64_t firstByte) {
    if (status == 200) return firstByte == 0;
    constexpr std::string_view kUnit = "bytes ";
    if (status != 206 || !response_headers::startsWithNoCase(contentRange, kUnit)) return false;
    const std::string_view range = response_headers::trimmed(contentRange.substr(kUnit.size()));
    std::int64_t first = -1;
    const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), first);
    return error == std::errc() && end != range.data() + range.size() && *end == '-' &&
           first == firstByte;
}

std::size_t rangedHeaderFunc(char* data, std::size_t size, std::size_t count, void* request) {
    auto& ranged = *static_cast<RangedRequest*>(request);
    const std::string_view line(data, size * count);
    if (const long status = response_headers::statusOfLine(line)) {
        // Each response of a redirect chain starts afresh; the last one counts.
        ranged.status = status;
        ranged.contentRange.clear();
        ranged.validators = {};
    } else if (const auto range = response_headers::valueOfLine(line, "Content-Range")) {
        ranged.contentRange = std::string(*range);
    } else if (const auto etag = response_headers::valueOfLine(line, "ETag")) {
        ranged.validators.etag = std::string(*etag);
    } else if (const auto date = response_headers::valueOfLine(line, "Last-Modified")) {
        ranged.validators.lastModified = std::string(*date);
    }
    return size * count;
}

std::size_t downloadFunc(char* data, std::size_t size, std::size_t count, void* request) {
    auto& ranged = *static_cast<RangedRequest*>(request);
    if (ranged.verdict == RangedRequest::Verdict::Pending) ranged.verdict = judge(ranged);
    if (ranged.verdict != RangedRequest::Verdict::Accepted) return 0;
    return writeBlock(ranged, data, size * count);
}

CLibcurlTool::CLibcurlTool(const DownloadLimits& limits)
    : m_handle(base::newTransferHandle()), m_limits(limits) {}

CURLcode CLibcurlTool::httpDownloadContent(const std::string& address, std::int64_t firstByte,
                                           std::int64_t lastByte, SegmentSink& sink) {
    const std::string range = std::to_string(firstByte) + "-" + std::to_string(lastByte);
    LOG(INFO) << " Request Range: (" << sink.task->TaskId << ", " << (lastByte - firstByte) << ") "
              << range;
    RangedRequest request;
    request.sink = &sink;
    request.firstByte = firstByte;
    request.nextPos = firstByte;
    curl_slist* headers = curl_slist_append(nullptr, kUserAgent);
    // A server whose file changed answers with the whole new file instead
    // of a range of it.
    const std::string ifRange = ifRangeOf(sink.task->Validators);
    if (!sink.task->SingleStream && !ifRange.empty() && headers != nullptr)
        headers = curl_slist_append(headers, ("If-Range: " + ifRange).c_str());
    OptionSetter set(freshHandle(m_handle.get()));
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_URL, address.c_str());
    // A server that ignores ranges gets a plain request for the whole file.
    if (!sink.task->SingleStream) set(CURLOPT_RANGE, range.c_str());
    set(CURLOPT_WRITEFUNCTION, downloadFunc);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&request));
    set(CURLOPT_HEADERFUNCTION, rangedHeaderFunc);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&request));
    // Larger blocks mean fewer lock rounds and writes per segment.
    set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    if (sink.task->SingleStream) {
        setStreamLimits(set, m_limits);
    } else {
        setLimits(set, m_limits);
    }
    setSafetyOptions(set, m_limits.trust);
    // A proxy's sign-in answer is no part of the range.
    const auto restart = [&request] {
        request.status = 0;
        request.contentRange.clear();
        request.validators = {};
        request.anotherPackage = false;
        request.verdict = RangedRequest::Verdict::Pending;
    };
    const CURLcode code = performLogged(m_handle.get(), address, set, m_limits.proxies, restart);
    curl_slist_free_all(headers);
    m_answeredAnotherPackage = request.anotherPackage;
    return code;
}

long CLibcurlTool::responseCode() const {
    long status = 0;
    curl_easy_getinfo(m_handle.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

CURLcode CLibcurlTool::fetchHeaders(const std::string& address, std::string& headers) {
    return fetchText(address, headers, kHeaderLimit, true);
}

CURLcode CLibcurlTool::fetchPage(const std::string& address, std::string& page) {
    return fetchText(address, page, kPageLimit, false);
}

CURLcode CLibcurlTool::fetchText(const std::string& address, std::string& text, std::size_t limit,
                                 bool headersOnly) {
    text.clear();
    base::TextSink sink{&text, limit, base::OverLimit::Drop};
    OptionSetter set(freshHandle(m_handle.get()));
    set(CURLOPT_URL, address.c_str());
    if (headersOnly) {
        set(CURLOPT_NOBODY, 1L);
        set(CURLOPT_HEADER, 1L);
    }
    set(CURLOPT_WRITEFUNCTION, base::appendToText);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_FOLLOWLOCATION, 1L);
    setLimits(set, m_limits);
    setSafetyOptions(set, m_limits.trust);
    return performLogged(m_handle.get(), address, set, m_limits.proxies, [&text] { text.clear(); });
}

CURLcode CLibcurlTool::postText(const std::string& address, const std::string& body,
                                std::string& response) {
    const base::TransferHandle handle = base::newTransferHandle();
    if (!handle) return CURLE_FAILED_INIT;
    base::TextSink sink{&response, std::numeric_limits<std::size_t>::max(), base::OverLimit::Drop};
    OptionSetter set(handle.get());
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    set(CURLOPT_POSTFIELDS, body.c_str());
    set(CURLOPT_WRITEFUNCTION, base::appendToText);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_CONNECTTIMEOUT, kPostConnectTimeoutSeconds);
    set(CURLOPT_TIMEOUT, kPostTimeoutSeconds);
    setSafetyOptions(set, base::TlsTrust::program());
    return performLogged(handle.get(), address, set, base::ProxyServices::program(),
                         [&response] { response.clear(); });
}
