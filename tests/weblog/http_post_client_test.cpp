// The POST client: concurrent callers, status pass-through and its cookie file.
#include "weblog/http_post_client.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/loopback_server.h"
#include "support/file_text.h"
#include "weblog_test_support.h"

namespace {
using testsupport::LoopbackServer;

// GoogleTest builds a new fixture for each test, so each has its own server, with the routes
// registered before it starts.
class PostClient : public ::testing::Test {
  protected:
    void SetUp() override {
        loopback.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        loopback.server().Post("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        loopback.server().Post("/login", [](const httplib::Request&, httplib::Response& res) {
            // Path=/ makes the cookie valid for /whoami too, and Max-Age gives it an hour, so it
            // has not expired when a second client sends it.
            res.set_header("Set-Cookie", "session=abc123; Path=/; Max-Age=3600");
            res.set_content("in", "text/plain");
        });
        loopback.server().Post("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        ASSERT_TRUE(loopback.start());
    }

    LoopbackServer loopback;
};

TEST_F(PostClient, ConcurrentCallersEachGetTheirOwnAnswer) {
    weblog::HttpPostClient client;
    ASSERT_TRUE(client.ready());
    // Both threads share one client. Each body is unique by letter and number, for example 6003
    // times 'a' followed by "3", so an answer handed to the wrong caller fails the comparison.
    // Each thread counts in its own variable, which is read only after join(), so no lock is
    // needed.
    const auto poster = [&](char mark, int& good) {
        for (int i = 0; i < 25; ++i) {
            // Below the server's 8 KiB limit for form bodies.
            const std::string body = std::string(6000 + i, mark) + std::to_string(i);
            const auto reply = client.post(loopback.url("/echo"), "", body);
            if (reply.result == CURLE_OK && reply.status == 200 && reply.body == body) ++good;
        }
    };
    int goodA = 0;
    int goodB = 0;
    std::thread a(poster, 'a', std::ref(goodA));
    std::thread b(poster, 'b', std::ref(goodB));
    a.join();
    b.join();
    EXPECT_EQ(goodA, 25);
    EXPECT_EQ(goodB, 25);
}

TEST_F(PostClient, StatusAndBodyOfEveryAnswerArePassedOn) {
    weblog::HttpPostClient client;
    // A 404 is still a completed transfer: result is CURLE_OK and the caller has to look at
    // status.
    const auto missing = client.post(loopback.url("/missing"), "", "x=1");
    EXPECT_EQ(missing.result, CURLE_OK);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "gone");

    const auto echo = client.post(loopback.url("/echo"), "", "");
    EXPECT_EQ(echo.status, 200);
    EXPECT_EQ(echo.body, "");

    // With no server there is no status to go by; only result tells this failure from an empty
    // answer like the one above.
    const auto dead = client.post(
        "http://127.0.0.1:" + std::to_string(weblogtest::closedPort()) + "/echo", "", "x=1");
    EXPECT_NE(dead.result, CURLE_OK);
    EXPECT_EQ(dead.body, "");

    const auto other = client.post("ftp://127.0.0.1/echo", "", "x=1");
    EXPECT_NE(other.result, CURLE_OK);
}

TEST_F(PostClient, CookiesAreKeptInThePrivateStateFolderBetweenClients) {
    // The run's environment has to set this variable, otherwise the test stops here.
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    ASSERT_NE(stateHome, nullptr);
    const std::filesystem::path folder = std::filesystem::path(stateHome) / "quornhaven";
    {
        // The inner block destroys the first client before its cookie file is read and before the
        // second client is created.
        weblog::HttpPostClient first;
        ASSERT_EQ(first.post(loopback.url("/login"), "", "").body, "in");
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(testsupport::fileText(folder / "cloud").find("abc123"), std::string::npos);

    weblog::HttpPostClient second;
    EXPECT_EQ(second.post(loopback.url("/whoami"), "", "").body, "session=abc123");
}

TEST_F(PostClient, FailuresAreLoggedBesideTheProgramOnlyWhenItsLogsFolderExists) {
    std::error_code error;
    // Resolved from the running program itself, so the working directory does not matter.
    const auto logs = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Logs";
    const std::string dead =
        "http://127.0.0.1:" + std::to_string(weblogtest::closedPort()) + "/echo";
    weblog::HttpPostClient client;
    std::filesystem::remove_all(logs, error);
    ASSERT_NE(client.post(dead, "", "x=1").result, CURLE_OK);
    EXPECT_FALSE(std::filesystem::exists(logs));

    // create_directory returns true only if it made the folder, so a leftover one would fail here.
    ASSERT_TRUE(std::filesystem::create_directory(logs));
    ASSERT_NE(client.post(dead, "", "x=1").result, CURLE_OK);
    // The text is read and the folder removed before the check, so a mismatch does not leave the
    // folder behind for later runs.
    const std::string text = testsupport::fileText(logs / ".log");
    std::filesystem::remove_all(logs, error);
    // 7 is libcurl's code for a failed connection. Date and time parts may have one digit or two.
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(\[\d{4}/\d{1,2}/\d{1,2}-\d{1,2}:\d{1,2}:\d{1,2}\] )"
                                           R"(Failed to perform request \[7\]\n)")))
        << text;
}

}  // namespace
