// The worker pool with plain threads that record what they run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "download/thread_pool.h"
#include "support/log_lines.h"

namespace {

using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Only keeps a broken pool from hanging the suite; no test expects to get near it.
constexpr auto kHangGuard = std::chrono::seconds(20);

// Polls because a worker going idle or ending gives the test no signal to wait for. The condition
// is tried before the deadline is looked at, so one that already holds returns true without
// sleeping.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// What the workers ran, and a gate that holds the run of one task id.
struct RunLog {
    // Guards runs and gateOpen. heldTaskId is set by the test without the lock, so that has to
    // happen before a task is assigned.
    std::mutex mutex;
    // Serves both the test waiting for runs and a worker waiting at the gate, which is why each
    // change notifies all waiters.
    std::condition_variable changed;
    std::vector<std::pair<const CThread*, const DownloadTask*>> runs;
    // Matches no task id used here, since those start at 1, so by default no run is held.
    std::int32_t heldTaskId = -1;
    bool gateOpen = false;

    // The run is stored before the gate is tried, so waitForRuns also counts a held run. Waiting
    // releases the mutex, so other workers can record meanwhile. After the time limit the worker
    // goes on even if the gate stayed shut.
    void record(const CThread* thread, const DownloadTask* task) {
        std::unique_lock lock(mutex);
        runs.emplace_back(thread, task);
        changed.notify_all();
        if (task->TaskId == heldTaskId) {
            changed.wait_for(lock, kHangGuard, [this] { return gateOpen; });
        }
    }
    // Accepts more runs than asked for, so a test that needs an exact number has to compare the
    // snapshot size as well.
    bool waitForRuns(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return runs.size() >= count; });
    }
    void openGate() {
        std::lock_guard lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    // Returns a copy, because a worker may still append and move the elements after the lock is
    // released.
    std::vector<std::pair<const CThread*, const DownloadTask*>> snapshot() {
        std::lock_guard lock(mutex);
        return runs;
    }
};

class RecordingThread : public CThread {
  public:
    explicit RecordingThread(RunLog& log) : m_log(log) {}

  protected:
    int run() override {
        m_log.record(this, currentTask());
        return 1;
    }

  private:
    RunLog& m_log;
};

class RecordingPool : public CThreadManager {
  public:
    explicit RecordingPool(RunLog& log) : m_log(log) {}

    // The raw pointer is noted before the move, which leaves the local pointer empty. If a start
    // fails the result is 0, while threads added earlier stay in the pool.
    int createThreads(int n) override {
        for (int i = 0; i < n; ++i) {
            auto thread = std::make_unique<RecordingThread>(m_log);
            if (thread->start() == 0) return 0;
            created.push_back(thread.get());
            addIdleThread(std::move(thread));
        }
        return n;
    }

    // Looks at the state of the threads themselves, not at the pool's lists: a thread can be idle
    // here and still count as busy until it is reclaimed.
    bool allCreatedIdle() const {
        for (const CThread* thread : created) {
            if (thread->state() != CThread::Idle) return false;
        }
        return true;
    }

    // In creation order and not owning; the pool owns the threads, so these pointers are of use
    // only while it lives.
    std::vector<CThread*> created;

  private:
    RunLog& m_log;
};

// Each task has its own allocation, so its address stays the same when the vector grows. The pool
// and the run log keep that address.
DownloadTask* makeTask(std::vector<std::unique_ptr<DownloadTask>>& tasks, std::int32_t id) {
    tasks.push_back(std::make_unique<DownloadTask>());
    tasks.back()->TaskId = id;
    return tasks.back().get();
}

class ThreadPoolTest : public ::testing::Test {
  protected:
    RunLog log;  // outlives the pool, whose threads write into it
    RecordingPool pool{log};
    std::vector<std::unique_ptr<DownloadTask>> tasks;
};

TEST_F(ThreadPoolTest, IdleThreadsAreTakenLastCreatedFirst) {
    ASSERT_EQ(pool.createThreads(3), 3);
    EXPECT_TRUE(pool.hasIdleThreads());
    EXPECT_FALSE(pool.hasBusyThreads());
    EXPECT_EQ(pool.popIdleThread(), pool.created[2]);
    EXPECT_EQ(pool.popIdleThread(), pool.created[1]);
    EXPECT_EQ(pool.popIdleThread(), pool.created[0]);
    EXPECT_EQ(pool.popIdleThread(), nullptr);
    EXPECT_FALSE(pool.hasIdleThreads());
}

TEST_F(ThreadPoolTest, AssignedTasksRunOnceAndReclaimedThreadsAreReusedInBusyOrder) {
    ASSERT_EQ(pool.createThreads(2), 2);
    DownloadTask* first = makeTask(tasks, 1);
    DownloadTask* second = makeTask(tasks, 2);
    DownloadTask* third = makeTask(tasks, 3);

    // Threads are taken from the top of the stack, so the first task goes to created[1] and the
    // second to created[0]. The third is refused with 0 and is not queued for later.
    EXPECT_EQ(pool.assignTask(first), 1);
    EXPECT_EQ(pool.assignTask(second), 1);
    EXPECT_EQ(pool.assignTask(third), 0) << "no idle thread is left";
    EXPECT_FALSE(pool.hasIdleThreads());
    ASSERT_TRUE(log.waitForRuns(2));
    // The two workers run at the same time, so the order in which they record is not fixed.
    EXPECT_THAT(log.snapshot(),
                UnorderedElementsAre(Pair(pool.created[1], first), Pair(pool.created[0], second)));

    // A thread whose run ended stays busy until it is reclaimed.
    ASSERT_TRUE(eventually([&] { return pool.allCreatedIdle(); }));
    EXPECT_TRUE(pool.hasBusyThreads());
    pool.reclaimIdleThreads();
    EXPECT_FALSE(pool.hasBusyThreads());

    // Reclaimed in busy order, so the thread that was assigned last is on top.
    EXPECT_EQ(pool.assignTask(third), 1);
    ASSERT_TRUE(log.waitForRuns(3));
    // Reclaiming puts created[1] back first and created[0] on top of it, so the next task goes to
    // created[0].
    EXPECT_THAT(log.snapshot()[2], Pair(pool.created[0], third));
    EXPECT_EQ(log.snapshot().size(), 3u) << "nothing ran twice";
}

TEST_F(ThreadPoolTest, ReclaimLeavesThreadsThatAreStillRunning) {
    log.heldTaskId = 1;
    ASSERT_EQ(pool.createThreads(2), 2);
    ASSERT_EQ(pool.assignTask(makeTask(tasks, 1)), 1);  // runs on created[1], held
    ASSERT_EQ(pool.assignTask(makeTask(tasks, 2)), 1);  // runs on created[0]
    ASSERT_TRUE(log.waitForRuns(2));
    // A recorded run may not have ended yet. Without this wait the reclaim could find created[0]
    // still running and leave it busy.
    ASSERT_TRUE(eventually([&] { return pool.created[0]->state() == CThread::Idle; }));

    pool.reclaimIdleThreads();
    EXPECT_TRUE(pool.hasBusyThreads());
    EXPECT_EQ(pool.popIdleThread(), pool.created[0]);
    EXPECT_EQ(pool.popIdleThread(), nullptr);

    log.openGate();
    ASSERT_TRUE(eventually([&] { return pool.created[1]->state() == CThread::Idle; }));
    pool.reclaimIdleThreads();
    EXPECT_FALSE(pool.hasBusyThreads());
    EXPECT_EQ(pool.popIdleThread(), pool.created[1]);
}

// A wake-up sent while a worker is between reading "idle" and waiting must not
// be lost; quick reassignments hit that window many times.
TEST_F(ThreadPoolTest, RapidReassignmentLosesNoWakeUp) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    ASSERT_EQ(pool.createThreads(kThreads), kThreads);
    for (int i = 0; i < kThreads; ++i) makeTask(tasks, i + 1);

    for (int round = 0; round < kRounds; ++round) {
        // Needs all four threads back on the idle list, so a thread lost in the round before fails
        // here with 0.
        for (const auto& task : tasks) ASSERT_EQ(pool.assignTask(task.get()), 1);
        // The count runs over all rounds: 4 after the first and 2000 after the last. A lost
        // wake-up shows as a timeout here.
        ASSERT_TRUE(log.waitForRuns(static_cast<std::size_t>((round + 1) * kThreads)))
            << "round " << round;
        ASSERT_TRUE(eventually([&] { return pool.allCreatedIdle(); })) << "round " << round;
        pool.reclaimIdleThreads();
        ASSERT_FALSE(pool.hasBusyThreads());
    }
    EXPECT_EQ(log.snapshot().size(), static_cast<std::size_t>(kRounds * kThreads));
}

TEST_F(ThreadPoolTest, StopIdleThreadsEndsEveryThread) {
    ASSERT_EQ(pool.createThreads(3), 3);
    ASSERT_EQ(pool.assignTask(makeTask(tasks, 1)), 1);
    ASSERT_TRUE(log.waitForRuns(1));
    ASSERT_TRUE(eventually([&] { return pool.allCreatedIdle(); }));
    pool.reclaimIdleThreads();

    // Acts on the idle list, so the worker that ran the task has to be reclaimed first.
    pool.stopIdleThreads();
    for (const CThread* thread : pool.created) {
        EXPECT_TRUE(eventually([&] { return thread->ended(); }));
        EXPECT_EQ(thread->state(), CThread::Exit);
    }
    EXPECT_EQ(log.snapshot().size(), 1u);
}

TEST_F(ThreadPoolTest, ExitRequestedDuringARunIsKept) {
    log.heldTaskId = 1;
    ASSERT_EQ(pool.createThreads(1), 1);
    CThread* worker = pool.created[0];
    ASSERT_EQ(pool.assignTask(makeTask(tasks, 1)), 1);
    ASSERT_TRUE(log.waitForRuns(1));

    // Comes before the gate opens, so the request surely arrives during the run. The worker must
    // not overwrite it with idle when the run ends, or it would wait for work again.
    worker->requestExit();
    log.openGate();
    EXPECT_TRUE(eventually([&] { return worker->ended(); }));
    EXPECT_EQ(worker->state(), CThread::Exit);
}

// The log stream is shared; a worker's address line must not leave it
// printing later numbers in hexadecimal.
TEST(ThreadManagerBase, WorkerLogLinesLeaveNumbersDecimal) {
    testsupport::LogLines log;
    {
        CThreadManager pool;
        ASSERT_EQ(pool.createThreads(1), 1);
        // Waits up to 200 times 5 ms, one second in all, because the worker writes its line from
        // its own thread.
        for (int i = 0; i < 200 && !log.has(" The Adrress of p is: "); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(log.has(" The Adrress of p is: "));
    // The number 2 looks the same in both bases, but 1048575 would appear as fffff if the stream
    // had been left in hexadecimal.
    LOG(INFO) << " Request Range: (" << 2 << ", " << 1048575 << ")";
    EXPECT_TRUE(log.has(" Request Range: (2, 1048575)"));
}

TEST(ThreadManagerBase, PlainThreadsRunTheDefaultWorkAndReturnIdle) {
    CThreadManager pool;
    ASSERT_EQ(pool.createThreads(2), 2);
    DownloadTask task;
    ASSERT_EQ(pool.assignTask(&task), 1);
    // Takes the second thread out of the pool, so an idle thread seen at the end can only be the
    // one that ran the task.
    CThread* other = pool.popIdleThread();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(pool.hasIdleThreads());
    // Reclaiming is part of the polled condition because the busy list changes only through that
    // call, however long ago the run ended.
    ASSERT_TRUE(eventually([&] {
        pool.reclaimIdleThreads();
        return !pool.hasBusyThreads();
    }));
    EXPECT_TRUE(pool.hasIdleThreads());
    EXPECT_EQ(task.TaskStatus.load(), TaskState::New) << "the base run leaves the task alone";
}

}  // namespace
