// The client's GET: request headers, exact bodies, status and redirect rules.
#include <atomic>

#include "support/loopback_server.h"
#include "weblog_test_support.h"

namespace {
using testsupport::LoopbackServer;
using weblogtest::ProbeWebLog;

TEST(HttpGet, SendsTheBrowserHeadersAndNoCaching) {
    LoopbackServer loopback;
    httplib::Headers seen;
    loopback.server().Get("/h", [&](const httplib::Request& req, httplib::Response& res) {
        // Written while the request is being answered and read only after HttpGet has returned, so
        // the checks below see the finished copy.
        seen = req.headers;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(loopback.start());
    std::string body;
    ASSERT_EQ(ProbeWebLog::HttpGet(loopback.url("/h"), body), 0);
    const auto header = [&](const char* name) {
        // The headers are a multimap and find() gives just one entry, so a header sent twice would
        // go unnoticed without this count. A missing one yields an empty string below instead of a
        // dereferenced end().
        EXPECT_EQ(seen.count(name), 1u) << name;
        const auto found = seen.find(name);
        return found == seen.end() ? std::string() : found->second;
    };
    EXPECT_EQ(header("Accept"), "*/*");
    EXPECT_EQ(header("Accept-Language"), "zh-cn");
    EXPECT_EQ(header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)");
    EXPECT_EQ(header("Pragma"), "no-cache");
    EXPECT_EQ(header("Cache-Control"), "no-cache");
}

TEST(HttpGet, AppendsExactlyTheBytesReceived) {
    LoopbackServer loopback;
    std::string payload(100000, '\0');
    // 251 is prime, so the bytes run through all values from 0 to 250, line breaks and zeros
    // included. The very first byte is zero: code that treated the body as a C string would add
    // nothing.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 % 251);
    loopback.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    loopback.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // The provider is called again with the offset reached so far: 0 sends 'a', 10000 sends
        // 'b', 20000 sends 'c', and 30000 ends the answer. The client learns no total length
        // beforehand and has to join the pieces itself.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 30000) {
                sink.done();
                return true;
            }
            const std::string piece(10000, static_cast<char>('a' + offset / 10000));
            return sink.write(piece.data(), piece.size());
        });
    });
    ASSERT_TRUE(loopback.start());

    // Text already in the string must survive, because HttpGet appends to the caller's string and
    // does not replace it.
    std::string body = "kept:";
    ASSERT_EQ(ProbeWebLog::HttpGet(loopback.url("/big"), body), 0);
    EXPECT_EQ(body, "kept:" + payload);

    std::string chunked;
    ASSERT_EQ(ProbeWebLog::HttpGet(loopback.url("/chunked"), chunked), 0);
    EXPECT_EQ(chunked, std::string(10000, 'a') + std::string(10000, 'b') + std::string(10000, 'c'));
}

TEST(HttpGet, OnlyA200AnswerSucceedsAndFailuresAddNothing) {
    LoopbackServer loopback;
    // The status wanted is part of the path, so a request for /status/404 is answered with 404.
    loopback.server().Get(R"(/status/(\d+))",
                          [](const httplib::Request& req, httplib::Response& res) {
                              res.status = std::stoi(req.matches[1]);
                              res.set_content("answer body", "text/plain");
                          });
    ASSERT_TRUE(loopback.start());
    // 201, 204 and 206 are successes in HTTP, yet they count as failures here. The handler sets a
    // body for each status, so an unchanged "before" shows that the text of a refused answer is
    // not passed on.
    for (const int status : {201, 204, 206, 404, 500, 503}) {
        SCOPED_TRACE(status);
        std::string body = "before";
        EXPECT_EQ(ProbeWebLog::HttpGet(loopback.url("/status/" + std::to_string(status)), body),
                  -1);
        EXPECT_EQ(body, "before");
    }
    std::string body;
    EXPECT_EQ(ProbeWebLog::HttpGet(loopback.url("/status/200"), body), 0);
    EXPECT_EQ(body, "answer body");

    // Nothing listens on this port, so the call fails without any answer, and the caller's string
    // must again stay as it was.
    std::string unreachable = "before";
    EXPECT_EQ(
        ProbeWebLog::HttpGet("http://127.0.0.1:" + std::to_string(weblogtest::closedPort()) + "/",
                             unreachable),
        -1);
    EXPECT_EQ(unreachable, "before");
}

TEST(HttpGet, RedirectsAreFollowedWithinBoundsAndOnlyToWebAddresses) {
    LoopbackServer loopback;
    // Atomic because the handler counts on the server's side while the test reads the total from
    // its own thread.
    std::atomic<int> loops{0};
    loopback.server().Get("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived", "text/plain");
    });
    loopback.server().Get("/hop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/final", 302);
    });
    loopback.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
        ++loops;
        res.set_redirect("/loop", 302);
    });
    loopback.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname", 302);
    });
    ASSERT_TRUE(loopback.start());

    std::string body;
    EXPECT_EQ(ProbeWebLog::HttpGet(loopback.url("/hop"), body), 0);
    EXPECT_EQ(body, "arrived");

    std::string looped;
    EXPECT_EQ(ProbeWebLog::HttpGet(loopback.url("/loop"), looped), -1);
    EXPECT_EQ(loops.load(), 11);  // the first request and ten redirects

    // The file scheme is refused both as a redirect target and as the address first asked for. The
    // string has to stay empty, or a server's answer could make the client read a local file.
    std::string local;
    EXPECT_EQ(ProbeWebLog::HttpGet(loopback.url("/file"), local), -1);
    EXPECT_EQ(local, "");
    EXPECT_EQ(ProbeWebLog::HttpGet("file:///etc/hostname", local), -1);
    EXPECT_EQ(local, "");
}

}  // namespace
