// A portal between Setup and the package: a redirect to its sign-in page, or
// any answer that is a web page or of another length than announced, is not
// taken as the package. The download fails with its own cause, asks once,
// and leaves no file behind, nor touches what an earlier run left.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/network_cause.h"
#include "download/download_impl.h"
#include "engine_test_support.h"
#include "support/loopback_server.h"
#include "support/proxy_services.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

// That is 3145745 bytes, 17 past three whole mebibytes, so the package does not end on a mebibyte
// boundary.
constexpr std::int64_t kPackageSize = 3 * 1048576 + 17;

// The 636 bytes a portal answered with in the field.
std::string signInPage() {
    std::string page =
        "<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
        "<form method=\"post\" action=\"/login\"><input name=\"user\">"
        "<input name=\"password\" type=\"password\"></form>";
    // Pads with spaces to a fixed length. The 14 is the length of the closing "</body></html>":
    // 163 bytes of markup, 459 spaces and 14 bytes make 636. The markup above must stay below 622
    // bytes, or the unsigned subtraction wraps to a huge count.
    page += std::string(636 - page.size() - 14, ' ');
    return page + "</body></html>";
}

// The package at /package.exe, and a portal's answers at other addresses.
class Portal {
  public:
    // cpp-httplib runs Get handlers for HEAD requests too, so a probe is noted and answered by the
    // same code as a download would be.
    Portal() : m_package(randomBytes(kPackageSize)) {
        auto& server = m_server.server();
        server.Get("/package.exe", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(m_package, "application/octet-stream");
        });
        server.Get("/redirected.exe", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.status = 302;
            res.set_header("Location", "/signin");
        });
        server.Get("/signin", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(signInPage(), "text/html; charset=utf-8");
        });
        // The body has exactly the package's length, so only the content type can give it away.
        // Its mixed case requires that media types are compared without regard to case.
        server.Get("/xhtml.exe", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(std::string(kPackageSize, ' '), "Application/XHTML+XML");
        });
        // The reverse case: the content type is the package's own, and only the length, 636 bytes
        // instead of 3145745, is wrong.
        server.Get("/short.exe", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(signInPage(), "application/octet-stream");
        });
        started = m_server.start();
    }

    std::string url(const std::string& path) const { return m_server.url(path); }
    const std::string& package() const { return m_package; }
    std::vector<std::string> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clearRequests() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

    bool started = false;

  private:
    // Runs on the server's threads while the test reads the list from its own, hence the lock. An
    // entry reads like "HEAD /signin".
    void note(const httplib::Request& req) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req.method + " " + req.path);
    }

    std::string m_package;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    // Declared last so that it is destroyed first: its handlers use the package, the mutex and the
    // list above through this.
    testsupport::LoopbackServer m_server;
};

class NotThePackage : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no download runs against a
        // server that is not there.
        ASSERT_TRUE(portal.started);
        recorder.environment.limits.proxies = testsupport::fixedProxyServices();
    }
    base::NetworkFailure lastFailure() const {
        return recorder.environment.limits.proxies.journal->lastFailure();
    }
    std::string target() const { return (local.path() / "package.exe").string(); }
    std::vector<std::string> filesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(local.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    Portal portal;
    testsupport::TempDir local;
    RecordingEnvironment recorder;
};

TEST_F(NotThePackage, AWebPageOrAnotherLengthEndsAtTheProbeWithItsCause) {
    // Each row leaves one sign to go by: where nothing is announced only the content type can
    // tell, and in the last row only the length. The redirect row expects three requests, the
    // address itself and then /signin twice. No row expects a GET, so the page's body is never
    // fetched.
    const struct {
        const char* what;
        const char* path;
        std::int64_t announced;
        std::vector<std::string> requests;
    } cases[] = {
        {"a redirect to a sign-in page",
         "/redirected.exe",
         kPackageSize,
         {"HEAD /redirected.exe", "HEAD /signin", "HEAD /signin"}},
        {"a sign-in page, nothing announced", "/signin", 0, {"HEAD /signin"}},
        {"a web page of the announced length", "/xhtml.exe", kPackageSize, {"HEAD /xhtml.exe"}},
        {"another length than announced", "/short.exe", kPackageSize, {"HEAD /short.exe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one portal; without this the second row would also see the three requests
        // of the first.
        portal.clearRequests();
        recorder.environment.limits.proxies.journal->beginAttempt();
        recorder.environment.announced.size = c.announced;
        EXPECT_EQ(
            CDownLoadImpl::SuperDownloadFile(portal.url(c.path), target(), recorder.environment),
            DownloadResult::Failed);
        EXPECT_EQ(lastFailure().cause, base::NetworkCause::WebPage);
        // The same page comes however often it is asked for: asked once.
        EXPECT_EQ(portal.requests(), c.requests);
        // Covers the target and its resume file alike, and means that the next row starts with an
        // empty folder.
        EXPECT_EQ(filesLeft(), std::vector<std::string>{});
    }
}

TEST_F(NotThePackage, ThePackageOfTheAnnouncedLengthIsTaken) {
    for (const std::int64_t announced : {std::int64_t{0}, kPackageSize}) {
        SCOPED_TRACE(announced);
        // Both rounds use the same target, so what the first one left must go before the second.
        // Removing a file that does not exist is no error, which is the case in the first round.
        fs::remove(target());
        fs::remove(target() + ".xml");
        recorder.environment.announced.size = announced;
        EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(portal.url("/package.exe"), target(),
                                                   recorder.environment),
                  DownloadResult::Complete);
        EXPECT_EQ(testsupport::fileText(target()), portal.package());
        EXPECT_EQ(lastFailure().cause, base::NetworkCause::None);
    }
}

// A run that resumes while a portal stands in the way leaves the earlier
// run's bytes and resume file as they were, for a run after the sign-in.
TEST_F(NotThePackage, WhatAnEarlierRunLeftIsKept) {
    recorder.environment.announced.size = kPackageSize;
    ASSERT_EQ(CDownLoadImpl::SuperDownloadFile(portal.url("/package.exe"), target(),
                                               recorder.environment),
              DownloadResult::Complete);
    // Read before the second run, as the comparison at the end needs the contents from before the
    // portal got in the way.
    const std::string resume = testsupport::fileText(target() + ".xml");
    const std::string redirected = portal.url("/redirected.exe");

    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(redirected, target(), recorder.environment),
              DownloadResult::Failed);
    EXPECT_EQ(lastFailure().cause, base::NetworkCause::WebPage);
    EXPECT_EQ(testsupport::fileText(target()), portal.package());
    EXPECT_EQ(testsupport::fileText(target() + ".xml"), resume);
}

}  // namespace
