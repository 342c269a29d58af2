// The maker's services played on 127.0.0.1: configuration and user-log
// queries, the discovery file, geolocation, the analytics collector, the
// exception-report endpoint and package files with byte ranges. Used by the
// qh-demo-services program, by tests (in process) and by benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace demo {

// How every answer misbehaves, for tests of the clients' error paths.
enum class FailMode {
    None,
    Status500,   // every request answered with status 500
    Stall,       // requests are held without an answer, bodies being sent pause
    StallFiles,  // package files' bodies pause after their headers; the rest answers
    CloseEarly,  // headers promise a body that is cut off
    // Package files are answered whole (200, ranges ignored), announcing
    // their full length but sending only a tenth: a misconfigured cache.
    ShortFiles,
};

// "none", "status500", "stall", "stallfiles", "close", "shortfiles";
// nothing for an unknown word.
std::optional<FailMode> parseFailMode(const std::string& word);

struct Options {
    int port = 0;                            // 0: any free port
    std::filesystem::path requestsFile;      // JSON lines appended; empty: none written
    std::filesystem::path configAnswerFile;  // body of /QueryDownloader; empty: 404
    std::filesystem::path filesDir;          // served below / with byte ranges; empty: none
    FailMode fail = FailMode::None;
    uint64_t rateBytesPerSecond = 0;  // bodies paced per answer; 0: unpaced
};

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as received
    std::string body;
    std::string range;  // the Range header; empty when none came
};

// An answer that replaces the built-in one for a path.
struct ScriptedResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

class DemoServices {
  public:
    explicit DemoServices(Options options);
    ~DemoServices();  // stops
    DemoServices(const DemoServices&) = delete;
    DemoServices& operator=(const DemoServices&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; false when binding fails.
    bool start();
    // Ends serving, also releasing stalled requests; waits for the thread.
    void stop();

    int port() const;
    std::string origin() const;  // "http://127.0.0.1:PORT"

    // Every request received so far, in order of arrival.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    void setFailMode(FailMode mode);
    // The next requests for path (without query) get these answers in order;
    // once they are used up the built-in answer returns.
    void script(const std::string& path, std::vector<ScriptedResponse> responses);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace demo
