#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "demo/demo_services.h"
#include "download/download_task.h"
#include "download/download_task_manager.h"
#include "download/libcurl_tool.h"
#include "support/event_recorder.h"
#include "support/file_text.h"
#include "support/log_lines.h"
#include "support/fake_environment.h"
#include "support/proxy_services.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr std::int64_t kFileSize = 2621440;

DownloadLimits quickLimits(std::chrono::milliseconds request = 5000ms) {
    DownloadLimits limits;
    limits.requestTimeout = request;
    limits.connectTimeout = 2000ms;
    limits.probeRetryDelay = 0ms;
    limits.maxLocationReprobes = 2;
    return limits;
}

std::string packageBytes() {
    std::string bytes(static_cast<std::size_t>(kFileSize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// A loopback server whose every GET (and HEAD) goes to one handler.
class TinyServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit TinyServer(Handler handler) : m_handler(std::move(handler)) {
        m_server.set_keep_alive_timeout(1);
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            ++m_requests;
            m_handler(req, res);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !m_server.is_running(); ++i) std::this_thread::sleep_for(1ms);
    }
    ~TinyServer() {
        m_server.stop();
        m_thread.join();
    }
    TinyServer(const TinyServer&) = delete;
    TinyServer& operator=(const TinyServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int requests() const { return m_requests; }

  private:
    Handler m_handler;
    httplib::Server m_server;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Answers every request with the same raw bytes and closes the connection;
// for answers httplib would correct (it applies ranges by itself).
class RawServer {
  public:
    explicit RawServer(std::string answer) : m_answer(std::move(answer)) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("raw server did not start");
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    void serve() {
        while (!m_stop) {
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0) continue;
            readRequest(connection);
            ::send(connection, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }
    static void readRequest(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
    }

    std::string m_answer;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string rawAnswer(const std::string& statusLine, const std::string& headers,
                      const std::string& body) {
    return statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A 2.5 MiB package served by the demo services.
struct DemoFixture {
    testsupport::TempDir dir;
    std::string package = packageBytes();
    demo::DemoServices services{demoOptions()};

    DemoFixture() {
        dir.write("served/pkg.bin", package);
        if (!services.start()) throw std::runtime_error("demo services did not start");
    }
    demo::Options demoOptions() const {
        demo::Options options;
        options.filesDir = dir / "served";
        return options;
    }
    std::string url() const { return services.origin() + "/pkg.bin"; }
};

// The output file, first filled with '.', and one task writing into it.
struct OutputFixture {
    testsupport::TempDir dir;
    std::filesystem::path path;
    std::FILE* file;
    DownloadTask task;
    SegmentSink sink;

    OutputFixture(std::int64_t start, std::int64_t end, std::int64_t size = kFileSize)
        : path(dir.write("out.bin", std::string(static_cast<std::size_t>(size), '.'))),
          file(std::fopen(path.c_str(), "rb+")),
          sink{file, &task} {
        task.TaskId = static_cast<std::int32_t>(start / kSegmentSize + 1);
        setSegment(start, end);
    }
    ~OutputFixture() { std::fclose(file); }
    void setSegment(std::int64_t start, std::int64_t end) {
        task.StartPos = start;
        task.EndPos = end;
        task.DownloadedPos = start;
        task.LastSegment = end == kFileSize;  // the last segment ends at the length
    }
    CURLcode fetch(CLibcurlTool& tool, const std::string& url) {
        const CURLcode code = tool.httpDownloadContent(url, task.DownloadedPos, task.EndPos, sink);
        std::fflush(file);
        return code;
    }
    std::string contents() const { return testsupport::fileText(path); }
    std::string dots() const { return std::string(std::filesystem::file_size(path), '.'); }
};

// --- content length probe ---------------------------------------------------

using Event = UsageEvent;

struct ProbeFixture {
    std::vector<Event> events;
    std::mutex eventsMutex;
    base::ProxyServices proxies = testsupport::fixedProxyServices();

    CDownloadTaskManager manager(const std::string& url) {
        DownloadEnvironment env;
        env.report = [this](const UsageEvent& event) {
            std::lock_guard lock(eventsMutex);
            events.push_back(event);
        };
        env.limits = quickLimits();
        env.limits.proxies = proxies;
        return CDownloadTaskManager(url, "/tmp/unused.bin", "/nonexistent/unused.xml", env);
    }
};

TEST(ContentLengthProbe, ReadsContentLengthOfTheDemoPackage) {
    DemoFixture demo;
    ProbeFixture f;
    auto manager = f.manager(demo.url());
    testsupport::LogLines log;
    int code = -1;
    EXPECT_EQ(manager.getContentLength(code), kFileSize);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(log.has(" Get Contentlength = 2621440"));
    EXPECT_EQ(demo.services.requests().at(0).method, "HEAD");
}

TEST(ContentLengthProbe, PrefersTheTotalOfContentRangeAndReportsCdnValues) {
    TinyServer server([](const httplib::Request&, httplib::Response& res) {
        for (int i = 1; i <= 14; ++i)
            res.set_header("X-H" + std::to_string(i), "v" + std::to_string(i));
        res.set_header("Content-Range", "bytes 0-0/777");
        res.set_content("x", "application/octet-stream");
    });
    ProbeFixture f;
    auto manager = f.manager(server.url("/pkg.bin"));
    int code = -1;
    EXPECT_EQ(manager.getContentLength(code), 777);
    // Values 7 and 13 of the answer, whatever headers they belong to.
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0].action, "3.CDNStatus");
    EXPECT_EQ(f.events[1].action, "3.CDNRAY");
    EXPECT_EQ(f.events[0].category, "Download");
    EXPECT_NE(f.events[0].label, f.events[1].label);
}

TEST(ContentLengthProbe, ReprobesTheLocationTargetAndKeepsItAsTheAddress) {
    TinyServer* self = nullptr;
    TinyServer server([&self](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/a") {
            res.status = 302;
            res.set_header("Location", self->url("/b"));
            res.set_content("moved", "text/plain");
        } else {
            res.set_content("12345", "application/octet-stream");
        }
    });
    self = &server;
    ProbeFixture f;
    auto manager = f.manager(server.url("/a"));
    int code = -1;
    EXPECT_EQ(manager.getContentLength(code), 5);
    EXPECT_EQ(manager.downloadAddress(), server.url("/b"));
    EXPECT_EQ(server.requests(), 3);  // /a and /b followed by libcurl, then /b again
}

TEST(ContentLengthProbe, ARedirectLoopEndsAfterTheReprobeBound) {
    TinyServer* self = nullptr;
    TinyServer server([&self](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", self->url("/loop"));
    });
    self = &server;
    ProbeFixture f;
    auto manager = f.manager(server.url("/loop"));
    testsupport::LogLines log;
    int code = -1;
    EXPECT_EQ(manager.getContentLength(code), 0);
    EXPECT_EQ(code, CURLE_TOO_MANY_REDIRECTS);
    // Three probes (the first and two re-probes), each following five redirects.
    EXPECT_EQ(server.requests(), 3 * 6);
    EXPECT_TRUE(log.has(" Too many Location re-probes"));
}

TEST(ContentLengthProbe, ARedirectToALocalFileIsNotFollowed) {
    TinyServer server([](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "file:///etc/hostname");
    });
    ProbeFixture f;
    auto manager = f.manager(server.url("/evil"));
    int code = -1;
    EXPECT_EQ(manager.getContentLength(code), 0);
    EXPECT_EQ(code, CURLE_UNSUPPORTED_PROTOCOL);

    OutputFixture out(0, 99, 200);
    CLibcurlTool tool(quickLimits());
    EXPECT_EQ(out.fetch(tool, server.url("/evil")), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(out.contents(), out.dots());
    std::string page;
    EXPECT_EQ(tool.fetchPage("file:///etc/hostname", page), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(page, "");
}

// A proxy that refuses the tunnel answers with its own page: a failed
// transfer, whose length and header values are never the package's.
TEST(ContentLengthProbe, AProxyRefusingTheTunnelGivesNoLengthAndNoCdnValues) {
    std::string headers = "Proxy-Authenticate: Basic realm=\"proxy\"\r\n";
    for (int i = 1; i <= 14; ++i)
        headers += "X-H" + std::to_string(i) + ": v" + std::to_string(i) + "\r\n";
    RawServer proxy(rawAnswer("HTTP/1.1 407 Proxy Authentication Required", headers,
                              std::string(3051, 'p')));
    ProbeFixture f;
    f.proxies = testsupport::proxyServicesFor(testsupport::fakeEnvironment({{"https_proxy", proxy.url("")}}));
    // Never resolved here: the proxy is asked for the host.
    auto manager = f.manager("https://packages.example/pkg.bin");
    int code = CURLE_OK;
    EXPECT_EQ(manager.getContentLength(code), 0);
    EXPECT_NE(code, CURLE_OK);
    EXPECT_TRUE(f.events.empty()) << f.events.size() << " events from the proxy's page";
}

// Only a 2xx answer describes the package.
TEST(ContentLengthProbe, OnlyASuccessfulAnswerGivesTheLength) {
    const struct {
        int status;
        std::int64_t length;
    } cases[] = {{200, 5}, {304, 0}, {404, 0}, {500, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        TinyServer server([&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content("12345", "application/octet-stream");
        });
        ProbeFixture f;
        auto manager = f.manager(server.url("/pkg.bin"));
        int code = -1;
        EXPECT_EQ(manager.getContentLength(code), c.length);
        EXPECT_EQ(code == CURLE_OK, c.status < 300);
    }
}

TEST(GenerateDownloadTask, FiveRefusedProbesGiveNoContentLength) {
    std::string origin;
    {
        DemoFixture stopped;
        origin = stopped.url();
    }
    ProbeFixture f;
    auto manager = f.manager(origin);
    testsupport::LogLines log;
    EXPECT_EQ(manager.generateDownloadTask("Download"), errorcode::NoContentLength);
    const std::string outcomes = "error:7/error:7/error:7/error:7/error:7";
    EXPECT_THAT(f.events, ElementsAre(Event{"GetSize", "Download", outcomes}));
    EXPECT_EQ(log.count(" Curl Connect Server Error"), 5);
    EXPECT_TRUE(log.has(" [Error]: Get ContentLength Fail, tried 5 times"));
    EXPECT_TRUE(manager.allTasks().empty());
}

TEST(GenerateDownloadTask, ALengthAtTheSecondAttemptBuildsTheTasks) {
    std::atomic<int> answered{0};
    TinyServer server([&answered](const httplib::Request&, httplib::Response& res) {
        if (answered++ > 0) res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    ProbeFixture f;
    auto manager = f.manager(server.url("/pkg.bin"));
    testsupport::LogLines log;
    EXPECT_EQ(manager.generateDownloadTask("Download"), errorcode::Success);
    EXPECT_THAT(f.events,
                ElementsAre(Event{"GetSize", "Download", "error:0/Success/Null/Null/Null"}));
    EXPECT_TRUE(log.has(" GetSize: Download, error:0/Success/Null/Null/Null"));
    ASSERT_EQ(manager.allTasks().size(), 1u);
    EXPECT_EQ(manager.allTasks()[0]->EndPos, 5000);
}

// --- ranged download --------------------------------------------------------

TEST(RangedDownload, WritesEachSegmentExactlyAtItsOffsets) {
    DemoFixture demo;
    OutputFixture out(kSegmentSize, kFileSize);  // the last segment ends at the length
    CLibcurlTool tool(quickLimits());
    testsupport::LogLines log;

    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_OK);
    EXPECT_EQ(out.task.DownloadedPos, kFileSize);
    EXPECT_TRUE(log.has(" Request Range: (2, 1572864) 1048576-2621440"));
    std::string expected = out.dots();
    expected.replace(kSegmentSize, std::string::npos, demo.package.substr(kSegmentSize));
    EXPECT_EQ(out.contents(), expected);

    out.task.TaskId = 1;
    out.setSegment(0, kSegmentSize - 1);
    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_OK);
    EXPECT_EQ(out.task.DownloadedPos, kSegmentSize - 1);
    EXPECT_EQ(out.contents(), demo.package);
    EXPECT_FALSE(log.has(" Range refused: "));
}

TEST(RangedDownload, AResumedSegmentContinuesFromDownloadedPos) {
    DemoFixture demo;
    OutputFixture out(0, kSegmentSize - 1);
    out.task.DownloadedPos = 1000;
    CLibcurlTool tool(quickLimits());
    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_OK);
    std::string expected = out.dots();
    expected.replace(1000, kSegmentSize - 1000, demo.package.substr(1000, kSegmentSize - 1000));
    EXPECT_EQ(out.contents(), expected);
}

// Always the whole 1000-byte body with status 200, whatever was asked.
const std::string kRangeIgnored = rawAnswer("HTTP/1.1 200 OK", "", std::string(1000, 'w'));

TEST(RangedDownload, AWholeBodyForALaterStartIsNotWritten) {
    RawServer server(kRangeIgnored);
    OutputFixture out(100, 199, 1000);
    CLibcurlTool tool(quickLimits());
    testsupport::LogLines log;
    EXPECT_EQ(out.fetch(tool, server.url("/pkg.bin")), CURLE_WRITE_ERROR);
    EXPECT_EQ(out.contents(), out.dots());
    EXPECT_EQ(out.task.DownloadedPos, 100);
    EXPECT_TRUE(log.has(" Range refused: 200"));
    EXPECT_TRUE(log.has(" 接收数据错误"));
}

TEST(RangedDownload, AWholeBodyForTheFirstSegmentIsCutAtItsEnd) {
    RawServer server(kRangeIgnored);
    OutputFixture out(0, 99, 1000);
    CLibcurlTool tool(quickLimits());
    testsupport::LogLines log;
    EXPECT_EQ(out.fetch(tool, server.url("/pkg.bin")), CURLE_WRITE_ERROR);
    EXPECT_EQ(out.task.DownloadedPos, 99);
    EXPECT_EQ(out.contents(), std::string(100, 'w') + std::string(900, '.'));
    EXPECT_TRUE(log.has(" Write Error. Task id：1"));
}

TEST(RangedDownload, AContentRangeStartingElsewhereIsNotWritten) {
    RawServer server(rawAnswer("HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-99/1000\r\n",
                               std::string(100, 'w')));
    OutputFixture out(100, 199, 1000);
    CLibcurlTool tool(quickLimits());
    EXPECT_EQ(out.fetch(tool, server.url("/pkg.bin")), CURLE_WRITE_ERROR);
    EXPECT_EQ(out.contents(), out.dots());
    EXPECT_EQ(out.task.DownloadedPos, 100);
}

TEST(RangedDownload, AnErrorPageIsNotWritten) {
    DemoFixture demo;
    demo.services.setFailMode(demo::FailMode::Status500);
    OutputFixture out(0, 99, 1000);
    CLibcurlTool tool(quickLimits());
    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_WRITE_ERROR);
    EXPECT_EQ(out.contents(), out.dots());
    EXPECT_EQ(out.task.DownloadedPos, 0);
}

TEST(RangedDownload, AStalledRequestEndsAtTheTimeLimit) {
    DemoFixture demo;
    demo.services.setFailMode(demo::FailMode::Stall);
    OutputFixture out(0, 99, 1000);
    CLibcurlTool tool(quickLimits(300ms));
    testsupport::LogLines log;
    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(log.has(" Curl Time out"));
    EXPECT_EQ(out.task.DownloadedPos, 0);
}

TEST(RangedDownload, BytesReceivedBeforeATimeOutAreKept) {
    std::atomic<bool> released{false};
    TinyServer server([&released](const httplib::Request&, httplib::Response& res) {
        res.status = 206;
        res.set_header("Content-Range", "bytes 0-99999/100000");
        res.set_content_provider(
            100000, "application/octet-stream",
            [&released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) return sink.write(std::string(1000, 'p').data(), 1000);
                // Hold the rest back until the test ends (bounded).
                for (int i = 0; i < 1000 && !released; ++i) {
                    std::this_thread::sleep_for(5ms);
                }
                return false;
            });
    });
    OutputFixture out(0, 99999, 100000);
    CLibcurlTool tool(quickLimits(300ms));
    EXPECT_EQ(out.fetch(tool, server.url("/pkg.bin")), CURLE_OPERATION_TIMEDOUT);
    released = true;
    EXPECT_EQ(out.task.DownloadedPos, 1000);
    EXPECT_EQ(out.contents(), std::string(1000, 'p') + std::string(99000, '.'));
}

TEST(RangedDownload, AConnectionCutShortKeepsWhatArrived) {
    DemoFixture demo;
    demo.services.setFailMode(demo::FailMode::CloseEarly);
    OutputFixture out(0, kSegmentSize - 1);
    CLibcurlTool tool(quickLimits());
    EXPECT_EQ(out.fetch(tool, demo.url()), CURLE_PARTIAL_FILE);
    const std::int64_t arrived = out.task.DownloadedPos;
    EXPECT_GT(arrived, 0);
    EXPECT_LT(arrived, kSegmentSize - 1);
    const std::string contents = out.contents();
    EXPECT_EQ(contents.substr(0, arrived), demo.package.substr(0, arrived));
    EXPECT_EQ(contents.substr(arrived), out.dots().substr(arrived));
}

// --- headers, pages and posts -----------------------------------------------

TEST(Probe, HeadersOfARedirectHoldBothAnswersInOrder) {
    TinyServer* self = nullptr;
    TinyServer server([&self](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/a") {
            res.status = 301;
            res.set_header("Location", self->url("/b"));
        } else {
            res.set_content("body", "text/plain");
        }
    });
    self = &server;
    CLibcurlTool tool(quickLimits());
    std::string headers;
    EXPECT_EQ(tool.fetchHeaders(server.url("/a"), headers), CURLE_OK);
    const auto first = headers.find("HTTP/1.1 301");
    const auto second = headers.find("HTTP/1.1 200");
    ASSERT_NE(first, std::string::npos) << headers;
    ASSERT_NE(second, std::string::npos) << headers;
    EXPECT_LT(first, second);
    EXPECT_EQ(headers.find("body"), std::string::npos);
    EXPECT_NE(headers.find("\r\n"), std::string::npos);
}

TEST(Probe, PagesAreCutAndPostsCarryTheirBody) {
    DemoFixture demo;
    CLibcurlTool tool(quickLimits());
    std::string page = "old";
    EXPECT_EQ(tool.fetchPage(demo.url(), page), CURLE_OK);
    EXPECT_EQ(page, demo.package.substr(0, 200000));

    std::string response = "kept:";
    EXPECT_EQ(CLibcurlTool::postText(demo.services.origin() + "/ReportLog", "a=1&b=2", response),
              CURLE_OK);
    EXPECT_EQ(response, "kept:1");
    const auto requests = demo.services.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().body, "a=1&b=2");
}

}  // namespace
