// A package replaced on the server (nginx from Debian), between two runs or
// while one runs: the download starts over with the new package instead of
// completing the old bytes with the new ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <numeric>

#include "download/download_impl.h"
#include "engine_test_support.h"
#include "platform/package_digests.h"
#include "support/log_lines.h"
#include "support/md5_hex.h"
#include "support/nginx_server.h"

namespace {
using namespace enginetest;
namespace fs = std::filesystem;
using testsupport::NginxRequest;

constexpr std::int64_t kMiB = 1048576;
constexpr const char* kStartsOver = " Resume file is of another package (";

// About 1 MiB a second per request, so that a run can be cut short midway.
// Under /split/ the header probe is answered from /probed/ and the ranged
// requests from /split/: a package replaced between the probe and them.
constexpr const char* kLocations = R"(
        location /slow/ { limit_rate 1m; }
        location /split/ {
            if ($request_method = HEAD) { rewrite ^/split/(.*)$ /probed/$1 break; }
        }
)";

// Ends the run it watches, as a lost network would, once this much arrived.
class CutShort : public IProgressReceiver {
  public:
    explicit CutShort(std::int64_t after) : m_after(after) {}
    void UpdateProgress(std::int64_t downloaded, std::int64_t) override { m_seen = downloaded; }
    bool networkAlive() const { return m_seen.load() < m_after; }

  private:
    std::int64_t m_after;
    std::atomic<std::int64_t> m_seen{0};
};

class ChangedPackage : public testing::Test {
  protected:
    void SetUp() override {
        if (!nginx.failure().empty()) GTEST_SKIP() << nginx.failure();
        auto& environment = recorder.environment;
        environment.limits.trust.extraCaFile = nginx.caFile().string();
        // Only the cut ends the first run: no request or stall limit while
        // the rate limit paces the bytes.
        environment.limits.requestTimeout = std::chrono::seconds(20);
        environment.limits.stallLimit = std::chrono::seconds(20);
    }

    // Serves bytes at name, written at the given age, which nginx's ETag
    // and Last-Modified follow.
    void serve(const std::string& name, const std::string& bytes, std::chrono::hours age) {
        fs::last_write_time(www.write(name, bytes), m_now - age);
    }
    DownloadResult download(const std::string& path) {
        return CDownLoadImpl::SuperDownloadFile(nginx.origin() + path, target,
                                                recorder.environment);
    }
    std::vector<NginxRequest> gets() const {
        auto all = nginx.requests();
        std::erase_if(all, [](const NginxRequest& r) { return r.method != "GET"; });
        return all;
    }
    static long long bytesOf(const std::vector<NginxRequest>& requests, std::size_t from) {
        return std::accumulate(
            requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(), 0LL,
            [](long long sum, const NginxRequest& r) { return sum + r.bytesSent; });
    }

    testsupport::TempDir www;
    testsupport::TempDir local;
    testsupport::NginxServer nginx{www.path(), kLocations};
    RecordingEnvironment recorder;
    std::string target = (local / "pkg.bin").string();

  private:
    const fs::file_time_type m_now = fs::file_time_type::clock::now();
};

struct BetweenRunsCase {
    const char* name;
    bool replaced;   // another package of the same size is served for the second run
    bool announced;  // the configuration announces each run's package
    // Where the second run is sent; a copy of the first run's package
    // elsewhere has validators of its own.
    const char* secondPath = "/slow/pkg.bin";
};

void PrintTo(const BetweenRunsCase& c, std::ostream* out) {
    *out << c.name;
}

class ChangedBetweenRuns : public ChangedPackage,
                           public testing::WithParamInterface<BetweenRunsCase> {};

TEST_P(ChangedBetweenRuns, TheSecondRunResumesOnlyTheSamePackage) {
    const auto& c = GetParam();
    const std::int64_t size = 24 * kMiB + 555;
    const std::string older = randomBytes(size, 11);
    const std::string newer = c.replaced ? randomBytes(size, 12) : older;
    auto& environment = recorder.environment;
    const auto announce = [&](const std::string& bytes) {
        environment.announced =
            c.announced ? AnnouncedPackage{testsupport::md5Hex(bytes), size} : AnnouncedPackage{};
    };
    // One package's digests over both runs, as over the attempts of one installation.
    platform::PackageDigests digests(target, {});
    environment.digests = &digests;

    serve("slow/pkg.bin", older, std::chrono::hours(2));
    announce(older);
    CutShort cut(10 * kMiB);
    environment.progress = &cut;
    environment.networkAlive = [&cut] { return cut.networkAlive(); };
    ASSERT_EQ(download("/slow/pkg.bin"), DownloadResult::NoNetwork);
    ASSERT_TRUE(fs::exists(target + ".xml"));
    expectResumeFileBackedByData(target, older);

    if (c.replaced) serve("slow/pkg.bin", newer, std::chrono::hours(1));
    serve("mirror/pkg.bin", older, std::chrono::hours(3));
    announce(newer);
    environment.progress = nullptr;
    environment.networkAlive = [] { return true; };
    const std::size_t firstRun = gets().size();
    testsupport::LogLines log;
    EXPECT_EQ(download(c.secondPath), DownloadResult::Complete);
    EXPECT_EQ(testsupport::md5Hex(testsupport::fileText(target)), testsupport::md5Hex(newer));
    EXPECT_EQ(digests.md5Hex(), testsupport::md5Hex(newer));
    const long long fetched = bytesOf(gets(), firstRun);
    if (c.replaced) {
        EXPECT_EQ(log.count(kStartsOver), 1);
        EXPECT_LE(fetched, size) << "more than one package fetched after the change";
    } else {
        EXPECT_FALSE(log.has(kStartsOver));
        EXPECT_LT(fetched, size) << "the download did not resume";
    }
    // Every ranged request named the package it continues.
    for (const auto& request : gets()) EXPECT_NE(request.ifRange, "-") << request.range;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedBetweenRuns,
                         testing::Values(BetweenRunsCase{"another_md5_announced", true, true},
                                         BetweenRunsCase{"replaced_unannounced", true, false},
                                         BetweenRunsCase{"same_package", false, true},
                                         // The tasks go on from the first address.
                                         BetweenRunsCase{"same_package_from_another_address", false,
                                                         true, "/mirror/pkg.bin"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangedPackage, AnAnswerOfAnotherPackageIsNeverWrittenAndTheNextDownloadTakesTheNewOne) {
    const std::int64_t size = 3 * kMiB + 9;
    const std::string older = randomBytes(size, 21);
    const std::string newer = randomBytes(size, 22);
    serve("probed/pkg.bin", older, std::chrono::hours(2));
    serve("split/pkg.bin", newer, std::chrono::hours(1));
    testsupport::LogLines log;
    EXPECT_EQ(download("/split/pkg.bin"), DownloadResult::Failed);
    EXPECT_TRUE(log.has(" Package changed on the server during the download"));
    // nginx answered the If-Range of the probed package with the whole new
    // file, and none of it was written.
    const auto refused = gets();
    ASSERT_FALSE(refused.empty());
    for (const auto& request : refused) {
        EXPECT_EQ(request.status, 200) << request.range;
        EXPECT_NE(request.ifRange, "-") << request.range;
    }
    // The file got no byte, so the failed run left neither it nor its resume file.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".xml"));

    // Once the probe sees the new package too, the next download fetches it
    // from its start, with nothing of the old one to drop.
    serve("probed/pkg.bin", newer, std::chrono::hours(1));
    EXPECT_EQ(download("/split/pkg.bin"), DownloadResult::Complete);
    EXPECT_EQ(testsupport::md5Hex(testsupport::fileText(target)), testsupport::md5Hex(newer));
    EXPECT_FALSE(log.has(kStartsOver));
}

}  // namespace
