// The driver's figures and the paths that need no server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "download/downloader.h"
#include "support/temp_dir.h"

namespace {

struct PercentCase {
    std::int64_t downloaded;
    std::int64_t contentLength;
    double percent;
};

TEST(DownloaderFigures, PercentIsCutToTwoDecimals) {
    const PercentCase cases[] = {
        {0, 0, 0},
        {5, 0, 0},  // no length yet
        {0, 500, 0},
        {1, 3, 33.33},
        {2, 3, 66.66},  // cut, not rounded
        {57, 100, 57},  // a floating product lands just below 5700
        {43, 1000, 4.3},
        {999999, 1000000, 99.99},
        {2621441, 2621440, 100},  // a complete download counts one byte more
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressPercent(c.downloaded, c.contentLength), c.percent)
            << c.downloaded << " of " << c.contentLength;
    }
}

TEST(DownloaderFigures, AverageSpeedIsInWholeThousands) {
    struct Case {
        std::int64_t downloaded, totalTime, speed;
    };
    const Case cases[] = {
        {5000, 2000, 2000}, {999, 1000, 0}, {2999, 1000, 2000}, {5000, 0, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(averageSpeedOf(c.downloaded, c.totalTime), c.speed)
            << c.downloaded << " in " << c.totalTime;
    }
}

// A downloader that is never started, with a clock the test moves.
class IdleDownloaderTest : public ::testing::Test {
  protected:
    DownloadEnvironment environment() {
        DownloadEnvironment env;
        env.tickCount = [this] { return clock.load(); };
        env.networkAlive = [] { return true; };
        env.report = [](const UsageEvent&) {};
        return env;
    }

    testsupport::TempDir dir;
    std::atomic<std::uint64_t> clock{1000};
    const std::string local = (dir / "file.bin").string();
    const std::string resume = local + ".xml";
};

TEST_F(IdleDownloaderTest, UpdateCountsElapsedTicksAndKeepsTheInfoOnTheSameTick) {
    CDownloader downloader("http://127.0.0.1:1/file.bin", local, resume, 2, environment());
    EXPECT_EQ(downloader.info().tick, 1000u);

    clock = 1010;
    downloader.updateInfo();
    DownloadInfo info = downloader.info();
    EXPECT_EQ(info.tick, 1010u);
    EXPECT_EQ(info.totalTime, 10);

    downloader.updateInfo();  // same tick
    info = downloader.info();
    EXPECT_EQ(info.tick, 1010u);
    EXPECT_EQ(info.totalTime, 10);

    clock = 1025;
    downloader.updateInfo();
    info = downloader.info();
    EXPECT_EQ(info.totalTime, 25);
    EXPECT_EQ(info.downloaded, 0);
    EXPECT_EQ(info.percent, 0);
    EXPECT_EQ(info.requestTimes, 0);
    EXPECT_EQ(downloader.averageSpeed(), 0);
}

TEST_F(IdleDownloaderTest, ReadersSeeTheFieldsOfOneUpdateTogether) {
    CDownloader downloader("http://127.0.0.1:1/file.bin", local, resume, 1, environment());
    constexpr int kUpdates = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            const DownloadInfo info = downloader.info();
            // Every update adds exactly the ticks since the previous one.
            if (static_cast<std::uint64_t>(info.totalTime) != info.tick - 1000) ++torn;
            (void)downloader.averageSpeed();
        }
    });
    for (int i = 1; i <= kUpdates; ++i) {
        clock = 1000 + static_cast<std::uint64_t>(i);
        downloader.updateInfo();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(downloader.info().totalTime, kUpdates);
}

TEST_F(IdleDownloaderTest, StopWhileWaitingEndsTheDriverWithoutStarting) {
    CDownloader downloader("http://127.0.0.1:1/file.bin", local, resume, 2, environment());
    EXPECT_EQ(downloader.state(), CDownloader::State::Waiting);
    downloader.stop();
    downloader.join();
    EXPECT_FALSE(downloader.started());
    // Nothing was learned, so nothing is left to resume from.
    EXPECT_FALSE(std::filesystem::exists(resume)) << "a stop before any task saves no resume file";
}

TEST_F(IdleDownloaderTest, LocalFileInAMissingFolderFailsTheInit) {
    const std::string missing = (dir / "missing" / "file.bin").string();
    CDownloader downloader("http://127.0.0.1:1/file.bin", missing, missing + ".xml", 3,
                           environment());
    EXPECT_EQ(downloader.downloadInit("Download"), errorcode::FileOpenFailed);
    downloader.stop();
    downloader.join();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(downloader.started());
}

}  // namespace
