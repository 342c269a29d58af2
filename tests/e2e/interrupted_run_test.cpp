// Downloads that are interrupted as users meet it, on an X display with real
// clicks: the network lost mid-download and Try again, a server that sends
// less than it announces, Setup killed and started again, and the window
// closed during a run. The package is served paced where an interruption
// must come mid-download.
#include <gmock/gmock.h>
#include <signal.h>

#include <thread>

#include "e2e/scenario.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Ten connections at 250 kB/s take the demo package some fourteen seconds,
// and even the last, longest segment (1.6 MB) arrives within a request's
// 10 s limit: a slower pace would ask for its rest once more and so for
// more than was missing.
constexpr std::uint64_t kPacedRate = 250'000;
// Every download attempt waits 30 s without progress before it gives up,
// and a run makes four attempts.
constexpr auto kStallBoxLimit = 300s;

std::int64_t bytesOnDisk(const std::vector<SavedTask>& tasks) {
    std::int64_t bytes = 0;
    for (const auto& task : tasks) bytes += task.downloaded - task.start;
    return bytes;
}

// Waits until the resume file says some bytes are on disk.
bool waitForProgress(const SetupUser& user, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (bytesOnDisk(readResumeFile(user.resumeFile())) > 0) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// What a later run asked for: never again the bytes the resume file says
// are on disk, and all in all no more than what was missing.
void expectOnlyMissingRangesAsked(const std::vector<SavedTask>& saved,
                                  const std::vector<ByteRange>& asked, std::int64_t size) {
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(asked.empty());
    std::int64_t askedBytes = 0;
    for (const auto& range : asked) {
        askedBytes += range.last - range.first + 1;
        for (const auto& task : saved) {
            EXPECT_FALSE(range.first >= task.start && range.first < task.downloaded)
                << "asked again from " << range.first << " in [" << task.start << ", "
                << task.downloaded << ")";
        }
    }
    EXPECT_LE(askedBytes, size - bytesOnDisk(saved) + static_cast<std::int64_t>(saved.size()));
}

class InterruptedRun : public Scenario {
  protected:
    // The run goes on to the finished page asking only for what the resume
    // file says is missing (from the before'th request on); the package was
    // whole (it passed its checks and installed) and is removed once installed.
    void expectResumedToTheEnd(const std::vector<SavedTask>& saved, std::size_t before) {
        ASSERT_TRUE(site->waitForEvent("6.ProgramFinsh", kRunLimit));
        std::this_thread::sleep_for(1s);
        user->shot("finished-page");
        expectOnlyMissingRangesAsked(saved, site->packageRanges(before),
                                     static_cast<std::int64_t>(site->package().size()));
        EXPECT_FALSE(std::filesystem::exists(user->workPackage()));
    }
};

TEST_F(InterruptedRun, ALostNetworkEndsInTheStallBoxAndTryAgainFetchesOnlyWhatIsMissing) {
    ASSERT_TRUE(serve(kPacedRate));
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(waitForProgress(*user, kStepLimit));
    user->shot("downloading");

    // The package stops arriving: its bodies pause, everything else answers.
    site->services().setFailMode(demo::FailMode::StallFiles);
    const auto box = user->waitForBox(kStallBoxLimit);
    ASSERT_TRUE(box) << "no stall box";
    user->shot("stall-box");
    ASSERT_TRUE(site->waitForEvent("DownloaderFailed", kStepLimit));
    EXPECT_THAT(eventsAmong(site->events(), {"DownloaderInfo00|DownloaderFailed"}),
                ElementsAre("DownloaderInfo00|DownloaderFailed"));
    EXPECT_THAT(site->events(), testing::Contains("DownloaderInfo00|DownloaderFailed|-3"));
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxOnlyButton));
    std::this_thread::sleep_for(1s);
    user->shot("failure-page");

    // The network is back; Try again.
    const auto saved = readResumeFile(user->resumeFile());
    site->services().setFailMode(demo::FailMode::None);
    const std::size_t before = site->requestCount();
    ASSERT_TRUE(user->pressTryAgain());
    expectResumedToTheEnd(saved, before);
}

// A misconfigured cache announces the whole package, sends a tenth of it
// and ignores ranges: instead of a storm of requests, the run ends in the
// download-failure box naming the cause, and the log stays small.
TEST_F(InterruptedRun, AServerSendingLessThanItAnnouncesEndsInTheFailureBoxWithItsCause) {
    // The bounds of the fault's report, used as safety limits only.
    constexpr auto kBoxLimit = 90s;
    constexpr std::size_t kMostPackageRequests = 200;
    constexpr std::uintmax_t kMostLogBytes = 1 << 20;
    ASSERT_TRUE(serve());
    site->services().setFailMode(demo::FailMode::ShortFiles);
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));

    const auto box = user->waitForBox(kBoxLimit);
    ASSERT_TRUE(box) << "no download-failure box";
    user->shot("short-answers-box");
    ASSERT_TRUE(site->waitForEvent("DownloaderFailed", kStepLimit));
    EXPECT_THAT(site->events(), testing::Contains("DownloaderInfo00|DownloaderFailed|-7"));
    EXPECT_LE(site->packageRanges().size(), kMostPackageRequests);
    EXPECT_THAT(fileText(user->setupLog()),
                testing::HasSubstr(" Download failed: the server sent less than it announced"));
    EXPECT_LE(fs::file_size(user->setupLog()), kMostLogBytes);
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxOnlyButton));
    std::this_thread::sleep_for(1s);
    user->shot("failure-page");
    EXPECT_TRUE(user->process().running()) << "Setup stays for Try again";
}

TEST_F(InterruptedRun, ASetupKilledMidDownloadResumesInTheNextOne) {
    ASSERT_TRUE(serve(kPacedRate));
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(waitForProgress(*user, kStepLimit));
    std::this_thread::sleep_for(2s);
    user->process().signal(SIGKILL);
    user->process().wait(kStepLimit);
    const auto saved = readResumeFile(user->resumeFile());

    const std::size_t before = site->requestCount();
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->installInto(installFolder()));
    expectResumedToTheEnd(saved, before);
    EXPECT_TRUE(fs::exists(productFolder() / kProductProgram));
}

// The window's own close button asks first, before a run: "No" keeps
// everything as it was. During the download the page has no close button;
// closing the window (Alt+F4, the window manager) ends Setup at once, and
// the next Setup's question ends it on "Yes".
TEST_F(InterruptedRun, ClosingAsksBeforeARunAndEndsAtOnceDuringIt) {
    ASSERT_TRUE(serve(kPacedRate));
    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->pressClose());
    auto box = user->waitForBox(kStepLimit);
    ASSERT_TRUE(box) << "no cancel question";
    user->shot("cancel-question");
    ASSERT_TRUE(user->answerBox(*box, skin::kBoxSecondButton));  // No
    EXPECT_TRUE(user->process().running());

    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(waitForProgress(*user, kStepLimit));
    ASSERT_TRUE(desktop.closeWindow(user->mainWindow()));
    EXPECT_EQ(user->process().wait(kStepLimit), 0);
    EXPECT_FALSE(fs::exists(productFolder() / kProductProgram));
    EXPECT_THAT(site->events(),
                testing::Not(testing::Contains("DownloaderInfo00|DownloadSuccess001|")));

    ASSERT_TRUE(startSetup());
    ASSERT_TRUE(user->pressClose());
    box = user->waitForBox(kStepLimit);
    ASSERT_TRUE(box) << "no cancel question the second time";
    ASSERT_TRUE(desktop.click(*box, skin::kBoxFirstButton));  // Yes
    EXPECT_EQ(user->process().wait(kStepLimit), 0);
    EXPECT_THAT(site->events(), testing::Contains("CrashRate|Close|"));
}

}  // namespace
}  // namespace e2e
