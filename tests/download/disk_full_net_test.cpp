// A download into a file system that is too small, or fills up, ends at once
// with its own result and leaves a state the next run, with space again,
// resumes to an identical file.
#include <gtest/gtest.h>

#include <atomic>

#include "download/download_impl.h"
#include "engine_test_support.h"
#include "support/loopback_server.h"
#include "support/small_disk.h"

namespace {
using namespace enginetest;

constexpr std::uint64_t kMiB = 1048576;
// More than the engine's parallel requests.
constexpr std::size_t kConnections = 16;
// The package's 1 MiB segments; the last one takes the rest.
constexpr int kSegments = 12;

// Serves one package with byte ranges and counts the requests for its
// bytes; the request numbered fillAtGet first runs fill.
class PackageServer {
  public:
    explicit PackageServer(std::string payload) : m_payload(std::move(payload)) {
        // A thread for each of the engine's connections, which it keeps open.
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(kConnections); };
        m_server.server().Get("/package.exe",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  if (request.method == "GET" && ++m_gets == fillAtGet && fill)
                                      fill();
                                  response.set_content(m_payload, "application/octet-stream");
                              });
        started = m_server.start();
    }

    std::string url() const { return m_server.url("/package.exe"); }
    int gets() const { return m_gets.load(); }
    void clearGets() { m_gets = 0; }

    bool started = false;
    int fillAtGet = 0;
    std::function<void()> fill;

  private:
    std::string m_payload;
    std::atomic<int> m_gets{0};
    testsupport::LoopbackServer m_server;
};

// The bytes the resume file claims as downloaded.
std::int64_t claimedBytes(const std::string& file) {
    tinyxml2::XMLDocument document;
    if (document.LoadFile((file + ".xml").c_str()) != tinyxml2::XML_SUCCESS) return 0;
    std::int64_t claimed = 0;
    for (const auto* task = document.RootElement()->FirstChildElement("Task"); task;
         task = task->NextSiblingElement("Task")) {
        claimed += childInt(task, "DownloadedPos") - childInt(task, "StartPos");
    }
    return claimed;
}

class DiskFull : public testing::Test {
  protected:
    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        ASSERT_TRUE(server.started);
        recorder.environment.limits.requestTimeout = std::chrono::milliseconds(2000);
        recorder.environment.limits.stallLimit = std::chrono::milliseconds(3000);
    }
    DownloadResult download() {
        return CDownLoadImpl::SuperDownloadFile(server.url(), file, recorder.environment);
    }

    testsupport::TempDir dir;
    testsupport::SmallDisk disk{dir / "disk", "32m"};
    const std::string payload = randomBytes(kSegments * kMiB + 1234, 5);
    PackageServer server{payload};
    const std::string file = (dir / "disk" / "package.exe").string();
    RecordingEnvironment recorder;
};

// Too little room is told before any byte is asked for, and nothing is left.
TEST_F(DiskFull, TooLittleRoomEndsBeforeAnyRequestForBytes) {
    ASSERT_TRUE(disk.leaveFree(payload.size() - kMiB));
    EXPECT_EQ(download(), DownloadResult::NoSpace);
    EXPECT_EQ(server.gets(), 0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "an empty package was left";
    EXPECT_FALSE(std::filesystem::exists(file + ".xml"));
}

// A write that finds the disk full stops every request at once and keeps
// what the resume file last saved; the next run asks only for the room
// the file still lacks, and resumes it.
TEST_F(DiskFull, AFullDiskStopsAtOnceAndWhatWasWrittenIsResumed) {
    // The last segment's request comes once others are complete (and their
    // bytes saved): then the disk fills.
    server.fillAtGet = kSegments;
    server.fill = [this] { ASSERT_TRUE(disk.leaveFree(512 * 1024)); };
    EXPECT_EQ(download(), DownloadResult::NoSpace);
    EXPECT_LE(server.gets(), kSegments) << "a failed segment was asked for again";
    expectResumeFileBackedByData(file, payload);
    const auto missing =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(payload.size()) - claimedBytes(file));
    ASSERT_LT(missing + kMiB, payload.size()) << "nothing written was kept";
    server.clearGets();

    ASSERT_TRUE(disk.leaveFree(missing - kMiB / 2));
    EXPECT_EQ(download(), DownloadResult::NoSpace);
    EXPECT_EQ(server.gets(), 0);
    expectResumeFileBackedByData(file, payload);

    ASSERT_TRUE(disk.leaveFree(missing + kMiB / 2));
    EXPECT_EQ(download(), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(file), payload);
}

}  // namespace
