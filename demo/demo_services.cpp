#include "demo/demo_services.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "demo/answer.h"
#include "demo/builtin_answers.h"
#include "demo/request_log.h"

namespace demo {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Enough for parallel downloads plus a few stalled requests.
constexpr size_t kWorkers = 16;
// A stalled request is answered after this even if nobody calls stop().
constexpr auto kStallBound = std::chrono::seconds(120);
// httplib waits this long on an idle kept-alive connection before stop() completes.
constexpr time_t kKeepAliveSeconds = 1;
// CloseEarly sends half of each body.
constexpr unsigned kHalfInTenths = 5;
// Matches every path, line breaks included.
constexpr const char* kAnyPath = "[\\s\\S]*";

// httplib's default SO_REUSEPORT would let a second server share a busy port;
// a demo run must fail instead of splitting requests between two servers.
void reuseAddressOnly(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// The request the handler saw last on this thread, so that the logger can
// record the requests httplib answers on its own (malformed requests, Range
// values it rejects). A pointer, not a flag: a skipped logger call must not
// hide the next request.
thread_local const httplib::Request* t_handled = nullptr;

}  // namespace

std::optional<FailMode> parseFailMode(const std::string& word) {
    static const std::map<std::string, FailMode> kModes{
        {"none", FailMode::None},
        {"status500", FailMode::Status500},
        {"stall", FailMode::Stall},
        {"close", FailMode::CloseEarly},
        {"stallfiles", FailMode::StallFiles},
        {"shortfiles", FailMode::ShortFiles},
    };
    const auto found = kModes.find(word);
    if (found == kModes.end()) return std::nullopt;
    return found->second;
}

struct DemoServices::State {
    explicit State(Options opts) : options(std::move(opts)), fail(options.fail) {}

    void handle(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    std::optional<ScriptedResponse> takeScripted(const std::string& path);
    void waitWhileStalled();
    Hold holdBody(bool packageFile, std::chrono::milliseconds most);

    const Options options;
    httplib::Server server;
    int listenSocket = -1;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;
    std::string origin;
    std::atomic<FailMode> fail;

    mutable std::mutex recordMutex;
    std::vector<RecordedRequest> recorded;

    std::mutex scriptMutex;
    std::map<std::string, std::deque<ScriptedResponse>> scripts;

    std::mutex stallMutex;
    std::condition_variable stallWake;
    bool stopping = false;
};

void DemoServices::State::handle(const httplib::Request& req, httplib::Response& res) {
    t_handled = &req;
    record(req);
    const FailMode mode = fail.load();
    BodyPacing pacing;
    if (mode == FailMode::CloseEarly) pacing.sentTenths = kHalfInTenths;
    pacing.bytesPerSecond = options.rateBytesPerSecond;
    if (mode == FailMode::Status500) {
        writeAnswer(textAnswer(500, "text/plain", "demo failure\n"), pacing, res);
        return;
    }
    if (mode == FailMode::Stall) {
        waitWhileStalled();
        writeAnswer(textAnswer(503, "text/plain", "stalled\n"), pacing, res);
        return;
    }
    Answer answer;
    if (auto scripted = takeScripted(req.path)) {
        answer = textAnswer(scripted->status, std::move(scripted->contentType),
                            std::move(scripted->body));
    } else {
        answer = builtInAnswer(req, options, origin, mode != FailMode::ShortFiles);
        if (mode == FailMode::ShortFiles && answer.file) pacing.sentTenths = 1;
    }
    pacing.holdWhile = [this, packageFile = answer.file != nullptr](
                           std::chrono::milliseconds most) { return holdBody(packageFile, most); };
    writeAnswer(std::move(answer), pacing, res);
}

void DemoServices::State::record(const httplib::Request& req) {
    RecordedRequest request{req.method, req.target, req.body, req.get_header_value("Range")};
    std::lock_guard lock(recordMutex);
    // A lost line only shows in what the reader finds; serving goes on.
    if (!options.requestsFile.empty()) appendToFile(options.requestsFile, requestJsonLine(request));
    recorded.push_back(std::move(request));
}

std::optional<ScriptedResponse> DemoServices::State::takeScripted(const std::string& path) {
    std::lock_guard lock(scriptMutex);
    const auto found = scripts.find(path);
    if (found == scripts.end() || found->second.empty()) return std::nullopt;
    ScriptedResponse response = std::move(found->second.front());
    found->second.pop_front();
    if (found->second.empty()) scripts.erase(found);
    return response;
}

void DemoServices::State::waitWhileStalled() {
    std::unique_lock lock(stallMutex);
    stallWake.wait_for(lock, kStallBound,
                       [this] { return stopping || fail.load() != FailMode::Stall; });
}

Hold DemoServices::State::holdBody(bool packageFile, std::chrono::milliseconds most) {
    const auto paused = [this, packageFile] {
        const FailMode mode = fail.load();
        return mode == FailMode::Stall || (packageFile && mode == FailMode::StallFiles);
    };
    std::unique_lock lock(stallMutex);
    stallWake.wait_for(lock, most, [&] { return stopping || !paused(); });
    if (stopping) return Hold::Stop;
    return paused() ? Hold::Paused : Hold::Send;
}

DemoServices::DemoServices(Options options) : m_state(std::make_unique<State>(std::move(options))) {
    auto& server = m_state->server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_socket_options([state = m_state.get()](socket_t sock) {
        reuseAddressOnly(sock);
        state->listenSocket = sock;
    });
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    const auto handler = [state = m_state.get()](const httplib::Request& req,
                                                 httplib::Response& res) {
        state->handle(req, res);
    };
    // Called after every answer is sent; records only what no handler saw.
    server.set_logger(
        [state = m_state.get()](const httplib::Request& req, const httplib::Response&) {
            if (std::exchange(t_handled, nullptr) != &req) state->record(req);
        });
    server.Get(kAnyPath, handler);
    server.Post(kAnyPath, handler);
    server.Put(kAnyPath, handler);
    server.Patch(kAnyPath, handler);
    server.Delete(kAnyPath, handler);
    server.Options(kAnyPath, handler);
}

DemoServices::~DemoServices() {
    stop();
}

bool DemoServices::start() {
    auto& state = *m_state;
    if (state.thread.joinable()) return false;
    auto& server = state.server;
    int port = state.options.port;
    if (port == 0) {
        port = server.bind_to_any_port(kHost);
    } else if (!server.bind_to_port(kHost, port)) {
        port = -1;
    }
    if (port <= 0) return false;
    // httplib listens with a backlog of 5; parallel downloads in the benchmarks
    // would overflow it and wait for the clients' SYN retries.
    ::listen(state.listenSocket, SOMAXCONN);
    state.port = port;
    state.origin = std::string("http://") + kHost + ":" + std::to_string(port);
    {
        std::lock_guard lock(state.stallMutex);
        state.stopping = false;
    }
    state.listenEnded = false;
    state.thread = std::thread([&state] {
        state.server.listen_after_bind();
        state.listenEnded = true;
    });
    // Clients may connect as soon as the socket is bound, but httplib's stop()
    // is lost if it comes before the accept loop runs, so wait for that loop.
    while (!server.is_running() && !state.listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DemoServices::stop() {
    auto& state = *m_state;
    {
        std::lock_guard lock(state.stallMutex);
        state.stopping = true;
    }
    state.stallWake.notify_all();
    if (!state.thread.joinable()) return;
    state.server.stop();
    state.thread.join();
}

int DemoServices::port() const {
    return m_state->port;
}

std::string DemoServices::origin() const {
    return m_state->origin;
}

std::vector<RecordedRequest> DemoServices::requests() const {
    std::lock_guard lock(m_state->recordMutex);
    return m_state->recorded;
}

void DemoServices::clearRequests() {
    std::lock_guard lock(m_state->recordMutex);
    m_state->recorded.clear();
}

void DemoServices::setFailMode(FailMode mode) {
    {
        // Under the lock so a stalled handler cannot miss the change between
        // checking and waiting.
        std::lock_guard lock(m_state->stallMutex);
        m_state->fail = mode;
    }
    m_state->stallWake.notify_all();
}

void DemoServices::script(const std::string& path, std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(m_state->scriptMutex);
    auto& queue = m_state->scripts[path];
    for (auto& response : responses) queue.push_back(std::move(response));
}

}  // namespace demo
