/*
 * Drives a locally started demo server into its failure modes and checks what an HTTP client sees:
 * a 500, no answer at all, or a body cut short. Tests take their options from failing(), start
 * their own services object and aim a client at its port. The mode can be changed on the running
 * server with setFailMode, which is how held requests are released and normal answers come back.
 * requests() is used both to prove that failing requests are recorded and to learn that a request
 * has arrived.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "demo_test_support.h"
#include "support/temp_dir.h"

namespace {

demo::Options failing(demo::FailMode mode) {
    demo::Options options;
    options.fail = mode;
    return options;
}

TEST(DemoFailModes, ParsesTheWordsOfTheCommandLine) {
    EXPECT_EQ(demo::parseFailMode("none"), demo::FailMode::None);
    EXPECT_EQ(demo::parseFailMode("status500"), demo::FailMode::Status500);
    EXPECT_EQ(demo::parseFailMode("stall"), demo::FailMode::Stall);
    EXPECT_EQ(demo::parseFailMode("close"), demo::FailMode::CloseEarly);
    EXPECT_EQ(demo::parseFailMode("stallfiles"), demo::FailMode::StallFiles);
    EXPECT_EQ(demo::parseFailMode("shortfiles"), demo::FailMode::ShortFiles);
    // Matching is case-sensitive, and an unknown or empty word gives nullopt instead of falling
    // back to None.
    EXPECT_EQ(demo::parseFailMode("Stall"), std::nullopt);
    EXPECT_EQ(demo::parseFailMode(""), std::nullopt);
}

TEST(DemoFailModes, Status500AnswersEverythingAndStillRecords) {
    demo::DemoServices services(failing(demo::FailMode::Status500));
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);
    // Queued while the server still answers 500. The first target below asks for this same path,
    // so the body seen after the switch to None shows that the 500 took nothing from the queue.
    services.script("/QueryUser", {{200, "scripted", "text/plain"}});

    const std::string targets[] = {"/QueryUser", "/geo.csv", "/nothing"};
    for (const auto& target : targets) {
        auto result = client.Get(target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(result->status, 500) << target;
    }
    EXPECT_EQ(services.requests().size(), std::size(targets));

    services.setFailMode(demo::FailMode::None);
    auto result = client.Get("/QueryUser");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "scripted") << "failing answers leave scripts unused";
}

TEST(DemoFailModes, StalledRequestsGetNoAnswerAndStopReleasesThem) {
    demo::DemoServices services(failing(demo::FailMode::Stall));
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);
    // Zero seconds plus 300000 microseconds, so 0.3 s. This replaces the ten seconds set by
    // clientFor and lets the stalled request fail quickly.
    client.set_read_timeout(0, 300 * 1000);

    auto result = client.Get("/QueryUser");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::Read);
    services.stop();  // returning at all is the point: the handler was woken
}

TEST(DemoFailModes, StalledRequestIsAnsweredOnceTheModeChanges) {
    demo::DemoServices services(failing(demo::FailMode::Stall));
    ASSERT_TRUE(services.start());
    // Get blocks until the mode changes, so it needs a thread of its own. If an assertion below
    // returns early, the future's destructor waits for this request, and the client's read timeout
    // bounds that wait.
    auto pending = std::async(std::launch::async, [&services] {
        auto client = demotest::clientFor(services);
        auto result = client.Get("/AddUserLog");
        return result ? result->status : -1;
    });
    // Bounded wait until the handler holds the request.
    for (int i = 0; i < 2000 && services.requests().empty(); ++i) {
        // At most 2000 naps of 5 ms, about ten seconds. Changing the mode before the request has
        // arrived would let it be answered normally with 200 instead of 503.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(services.requests().size(), 1u);

    services.setFailMode(demo::FailMode::None);
    // A released request does not get its usual answer but a 503; only a request sent after the
    // change gets the 200 checked below.
    EXPECT_EQ(pending.get(), 503);
    auto result = demotest::clientFor(services).Get("/AddUserLog");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST(DemoFailModes, CloseEarlyCutsTheAnnouncedBody) {
    testsupport::TempDir dir;
    dir.write("files/package.bin", std::string(100000, 'p'));
    demo::Options options = failing(demo::FailMode::CloseEarly);
    options.filesDir = dir / "files";
    demo::DemoServices services(options);
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);
    services.script("/scripted", {{200, "scripted answer", "text/plain"}});

    // One target for each source of a body: a built-in route, a file and a script.
    for (const std::string target : {"/QueryTools", "/package.bin", "/scripted"}) {
        std::string received;
        // The receiver keeps the bytes as they arrive, so the part sent before the cut can be
        // checked although the result itself is an error.
        auto result = client.Get(target, [&](const char* data, size_t length) {
            received.append(data, length);
            return true;
        });
        EXPECT_FALSE(result) << target;
        // A read error after the headers: the body began but was cut.
        EXPECT_EQ(result.error(), httplib::Error::Read) << target;
        EXPECT_FALSE(received.empty()) << target;
    }
    EXPECT_EQ(services.requests().size(), 3u);
}

// A misconfigured cache: package files come whole whatever range is asked,
// with their full length announced and a tenth sent; other answers are whole.
TEST(DemoFailModes, ShortFilesIgnoreRangesAndSendATenth) {
    testsupport::TempDir dir;
    dir.write("files/package.bin", std::string(100000, 'p'));
    demo::Options options = failing(demo::FailMode::ShortFiles);
    options.filesDir = dir / "files";
    demo::DemoServices services(options);
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    std::string received;
    // Status and headers are checked inside the response callback because the cut body turns the
    // result into an error. An honoured range would give 206 and a length of 500; returning true
    // lets the transfer go on.
    auto result = client.Get(
        "/package.bin", {{"Range", "bytes=500-999"}},
        [&](const httplib::Response& response) {
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.get_header_value("Content-Length"), "100000");
            return true;
        },
        [&](const char* data, size_t length) {
            received.append(data, length);
            return true;
        });
    EXPECT_FALSE(result);
    // A tenth of the announced 100000 bytes.
    EXPECT_EQ(received.size(), 10000u);
    auto other = client.Get("/QueryUser");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "20231");
}

}  // namespace
