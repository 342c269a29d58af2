#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "base/network_journal.h"
#include "download/download_impl.h"
#include "engine_test_support.h"
#include "support/md5_hex.h"

namespace {
using namespace enginetest;

struct LastProgress : IProgressReceiver {
    void UpdateProgress(std::int64_t downloaded, std::int64_t total) override {
        last = downloaded;
        lastTotal = total;
    }
    std::atomic<std::int64_t> last{0}, lastTotal{0};
};

class SuperDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started);
        recorder.environment.progress = &progress;
    }

    std::string target(const std::string& name = "package.exe") {
        return (local.path() / name).string();
    }

    PayloadServer server;
    testsupport::TempDir local;
    RecordingEnvironment recorder;
    LastProgress progress;
};

TEST_F(SuperDownload, CompletesByteIdenticalAndReportsItsStatistics) {
    // Longer than the longest appended signature: both digests follow it.
    const std::string payload = randomBytes(5 * 1048576 + 12345);
    const std::string url = server.publish("package.exe", payload);
    platform::PackageDigests digests(target(), {});
    recorder.environment.digests = &digests;
    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, target(), recorder.environment),
              DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target()), payload);
    // The digests told of the download's final bytes reach the file's MD5.
    EXPECT_EQ(digests.md5Hex(), testsupport::md5Hex(payload));
    EXPECT_EQ(recorder.count("DownloadSpeed", "Server"), 1);
    EXPECT_EQ(recorder.count("DownloaderInfo", "TotalRequestTimes"), 1);
    EXPECT_EQ(recorder.count("DownloaderInfo00", "DownloadRateMin"), 1);
    EXPECT_EQ(recorder.count("DownloaderInfo00", "DownloadRateMax"), 1);
    EXPECT_EQ(recorder.count("GetSize", "Download"), 1);
    EXPECT_TRUE(std::filesystem::exists(target() + ".xml"));
}

TEST_F(SuperDownload, AnAlreadyCompleteDownloadMakesNoRangedRequest) {
    const std::string payload = randomBytes(2 * 1048576 + 1);
    const std::string url = server.publish("package.exe", payload);
    ASSERT_EQ(CDownLoadImpl::SuperDownloadFile(url, target(), recorder.environment),
              DownloadResult::Complete);
    server.services.clearRequests();
    recorder.clear();

    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, target(), recorder.environment),
              DownloadResult::Complete);
    for (const auto& request : server.services.requests()) EXPECT_EQ(request.method, "HEAD");
    EXPECT_EQ(progress.last.load(), progress.lastTotal.load());
    EXPECT_EQ(progress.lastTotal.load(), static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(recorder.count("DownloadSpeed", "Server"), 0);
    EXPECT_EQ(testsupport::fileText(target()), payload);
}

TEST_F(SuperDownload, StopRules) {
    const std::string url = server.publish("package.exe", randomBytes(1048576));
    struct Case {
        const char* name;
        std::string address;
        demo::FailMode modeAfterStart;
        bool network;
        DownloadResult result;
        bool noByte;  // nothing arrives: no file is left
    } cases[] = {
        {"network gone", url, demo::FailMode::None, false, DownloadResult::NoNetwork, false},
        {"stalled server", url, demo::FailMode::Stall, true, DownloadResult::Stalled, true},
        {"failing CDN address", server.publish("cdn.package.exe", randomBytes(1048576)),
         demo::FailMode::Status500, true, DownloadResult::CdnOverused, true},
        {"failing ordinary address", url, demo::FailMode::Status500, true, DownloadResult::Stalled,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        RecordingEnvironment env;
        env.environment.limits.requestTimeout = std::chrono::milliseconds(200);
        // Retries of the refused requests come quickly enough to reach the CDN rule.
        env.environment.limits.firstRetryPause = std::chrono::milliseconds(5);
        env.environment.limits.longestRetryPause = std::chrono::milliseconds(20);
        // The length probe's event comes before any ranged request, so the
        // fault starts exactly with them.
        const auto record = env.environment.report;
        env.environment.report = [&, record](const UsageEvent& event) {
            if (event.category == "GetSize") server.services.setFailMode(c.modeAfterStart);
            record(event);
        };
        env.environment.networkAlive = [&] { return c.network; };
        const std::string file = (folder.path() / "package.exe").string();
        EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(c.address, file, env.environment), c.result);
        server.services.setFailMode(demo::FailMode::None);
        if (c.result == DownloadResult::Stalled) {
            EXPECT_EQ(env.count("DownloaderInfo00", "NoDownloadSpeed"), 1);
        }
        if (c.noByte) {
            EXPECT_FALSE(std::filesystem::exists(file)) << "an empty package was left";
            EXPECT_FALSE(std::filesystem::exists(file + ".xml"));
        }
    }
}

// A server that announces the whole package but sends a tenth of it and
// ignores ranges (a misconfigured cache): every short answer is paced like
// an error, none counts as progress, and the download ends on its own with
// that cause after a bounded number of requests.
TEST_F(SuperDownload, AServerSendingLessThanItAnnouncesEndsWithThatCause) {
    using namespace std::chrono_literals;
    // Ten 1 MiB segments plus the whole-file stream with its pauses; without
    // pauses a loopback server takes hundreds a second.
    constexpr std::size_t kMostRequests = 30;
    // Paced, so that each tenth takes a while to come and the monitor sees
    // the stream fall back and climb again.
    constexpr std::uint64_t kRate = 10'000'000;
    PayloadServer paced(kRate);
    ASSERT_TRUE(paced.started);
    const std::string url = paced.publish("package.exe", randomBytes(20 * 1048576));
    paced.services.setFailMode(demo::FailMode::ShortFiles);
    // Pauses in the program's proportion to the stall limit (8 s at most
    // against 30 s): the pauses alone never end the download.
    recorder.environment.limits.firstRetryPause = 50ms;
    recorder.environment.limits.longestRetryPause = 400ms;
    auto journal = std::make_shared<base::NetworkJournal>();
    recorder.environment.limits.proxies.journal = journal;
    // Only a safety limit (the bound): a download that never ends
    // is cut as if the network went away.
    const auto giveUp = std::chrono::steady_clock::now() + 90s;
    recorder.environment.networkAlive = [giveUp] {
        return std::chrono::steady_clock::now() < giveUp;
    };
    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, target(), recorder.environment),
              DownloadResult::ShortAnswers);
    EXPECT_EQ(journal->lastFailure().cause, base::NetworkCause::ShortAnswer);
    std::size_t gets = 0;
    bool wholeFileAsked = false;
    for (const auto& request : paced.services.requests()) {
        if (request.method != "GET") continue;
        ++gets;
        wholeFileAsked = wholeFileAsked || request.range.empty();
    }
    EXPECT_TRUE(wholeFileAsked) << "the server ignores ranges: one stream for the whole file";
    EXPECT_LE(gets, kMostRequests);
    EXPECT_LT(progress.last.load(), progress.lastTotal.load());
}

TEST_F(SuperDownload, FailsToStartWithoutLengthOrFile) {
    const std::string url = server.publish("package.exe", randomBytes(1000));
    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, (local / "missing/dir/p.exe").string(),
                                               recorder.environment),
              DownloadResult::Failed);
    server.services.stop();
    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, target(), recorder.environment),
              DownloadResult::Failed);
    EXPECT_EQ(recorder.count("GetSize", "Download"), 1);
    EXPECT_FALSE(std::filesystem::exists(target())) << "an empty package was left";
}

}  // namespace
