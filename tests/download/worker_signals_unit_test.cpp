#include "download/worker_signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RetryPause, DoublesFromTheFirstUpToTheLongest) {
    const std::vector<std::pair<int, std::chrono::milliseconds>> cases{
        {1, 250ms},  {2, 500ms},  {3, 1000ms}, {4, 2000ms},
        {5, 4000ms}, {6, 8000ms}, {7, 8000ms}, {1000000, 8000ms},
    };
    for (const auto& [failures, pause] : cases) {
        EXPECT_EQ(retryPause(failures, 250ms, 8000ms), pause) << failures;
    }
    // A longest pause below the first one caps it at once.
    EXPECT_EQ(retryPause(1, 250ms, 100ms), 100ms);
}

TEST(WorkerSignals, StopEndsAPauseInProgressAndEveryLaterOne) {
    WorkerSignals signals;
    std::thread paused([&] { signals.pause(std::chrono::hours(1)); });
    std::this_thread::sleep_for(20ms);
    signals.stop();
    paused.join();  // would hang for an hour without the stop
    signals.pause(std::chrono::hours(1));
    EXPECT_FALSE(signals.rangesIgnored());
    signals.reportRangesIgnored();
    EXPECT_TRUE(signals.rangesIgnored());
}

}  // namespace
