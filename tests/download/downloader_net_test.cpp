// Whole downloads through the driver against the demo file server on 127.0.0.1.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_services.h"
#include "download/downloader.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

// Drives CDownloader through whole runs and compares the package and resume file it leaves with
// the bytes served. The fixture owns the server, the source bytes and the two local paths, so a
// second downloader made in the same test picks up what the first one saved. A run goes through
// downloadInit, start, stop and join, and the downloader is destroyed before the finished package
// is compared. The server's fail mode and request list let a test provoke interruptions and prove
// how many requests were made.
constexpr std::int64_t kMiB = 1048576;
// Only keeps a broken driver from hanging the suite.
constexpr auto kHangGuard = std::chrono::seconds(60);

// Polls about once a millisecond and gives up when the guard time has passed. The condition is
// tested before the clock, so one that already holds returns true without a sleep.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same seed gives the same bytes on every run, so a failure can be repeated; different seeds
// keep one package from passing for another.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The field order matters: readResumeFile fills this by position, and swapping two of the 64-bit
// positions would still compile.
struct SavedTask {
    std::int64_t start, end, downloaded;
    TaskState status;
    std::int32_t id, requestTimes;
};

// The -1 values and the empty task list remain when the file cannot be loaded, so a missing resume
// file shows up as a failed expectation on the task count.
struct SavedFile {
    std::int64_t contentLength = -1;
    std::int64_t downloadTime = -1;
    std::vector<SavedTask> tasks;
};

// Gives -1 both for an absent element and for text that is not a number, since a failed query
// leaves the value as it was. No valid position is negative.
std::int64_t childInt(const tinyxml2::XMLElement* parent, const char* name) {
    const auto* child = parent->FirstChildElement(name);
    std::int64_t value = -1;
    if (child != nullptr) child->QueryInt64Text(&value);
    return value;
}

SavedFile readResumeFile(const std::string& path) {
    SavedFile saved;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return saved;
    const auto* root = document.RootElement();
    if (root == nullptr) return saved;
    saved.contentLength = childInt(root, "ContentLength");
    saved.downloadTime = childInt(root, "DownloadTime");
    for (const auto* task = root->FirstChildElement("Task"); task != nullptr;
         task = task->NextSiblingElement("Task")) {
        // An absent position is stored as -1 rather than skipped, so a damaged task still counts
        // in the list's size.
        saved.tasks.push_back({childInt(task, "StartPos"), childInt(task, "EndPos"),
                               childInt(task, "DownloadedPos"),
                               static_cast<TaskState>(childInt(task, "TaskStatus")),
                               static_cast<std::int32_t>(childInt(task, "TaskId")),
                               static_cast<std::int32_t>(childInt(task, "RequestTimes"))});
    }
    return saved;
}

// A resume file as an earlier run leaves it; every task at `status`, complete
// up to its last byte.
std::string completeResumeFile(std::int64_t contentLength, const std::string& address,
                               const std::string& local, TaskState status,
                               std::int64_t downloadTime) {
    // Whole MiB only, and at least one task: 2621440 bytes are 2.5 MiB and give 2 tasks, while 500
    // bytes give 1.
    const std::int64_t count = std::max<std::int64_t>(1, contentLength / kMiB);
    std::ostringstream xml;
    xml << "<TaskInfo><TasksCount>" << count << "</TasksCount><ContentLength>" << contentLength
        << "</ContentLength><DownloadTime>" << downloadTime << "</DownloadTime>";
    for (std::int64_t i = 0; i < count; ++i) {
        // The last task takes the remainder and ends at the content length itself, not at the last
        // byte's offset. For 2621440 bytes the tasks run from 0 to 1048575 and from 1048576 to
        // 2621440.
        const std::int64_t end = i + 1 < count ? (i + 1) * kMiB - 1 : contentLength;
        xml << "<Task><StartPos>" << i * kMiB << "</StartPos><EndPos>" << end
            << "</EndPos><DownloadedPos>" << end << "</DownloadedPos><RemotePath>" << address
            << "</RemotePath><LocalPath>" << local << "</LocalPath><TaskStatus>"
            << static_cast<int>(status) << "</TaskStatus><TaskId>" << i + 1
            << "</TaskId><RequestTimes>0</RequestTimes></Task>";
    }
    xml << "</TaskInfo>";
    return xml.str();
}

class DownloaderNetTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // server.
    void SetUp() override { ASSERT_TRUE(services->start()); }

    // Keeps a copy in source for the later comparisons. The path below served has to match the one
    // in address().
    void serve(const std::string& bytes) {
        source = bytes;
        dir.write("served/pkg/file.bin", bytes);
    }
    std::string address() const { return services->origin() + "/pkg/file.bin"; }

    // The network counts as alive throughout and usage events are dropped, so neither can
    // influence a run. Tests that need a faster timeout change their own copy.
    DownloadEnvironment environment() const {
        DownloadEnvironment env = DownloadEnvironment::program();  // its clock
        env.report = [](const UsageEvent&) {};
        env.networkAlive = [] { return true; };
        env.limits.requestTimeout = std::chrono::milliseconds(5000);
        env.limits.connectTimeout = std::chrono::milliseconds(2000);
        env.limits.probeRetryDelay = std::chrono::milliseconds(1);
        return env;
    }

    std::unique_ptr<CDownloader> makeDownloader(int threads, const DownloadEnvironment& env) {
        return std::make_unique<CDownloader>(address(), local, resume, threads, env);
    }

    // Lets the driver end by itself; stops it when it does not finish in time.
    static bool runToEnd(CDownloader& downloader) {
        // The state is read before stop() is called, so the result tells a driver that ended by
        // itself from one that had to be stopped. Stop and join follow in both cases, and no run
        // outlives this call.
        downloader.start();
        const bool ended = eventually([&] { return downloader.state() == CDownloader::State::Stopping; });
        downloader.stop();
        downloader.join();
        return ended;
    }

    // Counts only GET requests, so the HEAD requests of a length probe do not disturb a test that
    // expects none for the package's bytes.
    std::size_t gets() const {
        const auto requests = services->requests();
        return static_cast<std::size_t>(std::count_if(
            requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; }));
    }

    // Every byte a saved position claims is on the disk.
    void expectSavedPositionsBackedByFile(const SavedFile& saved, const std::string& onDisk) {
        for (const auto& task : saved.tasks) {
            // Must come before the casts below: a position before its start would turn into a huge
            // unsigned count.
            ASSERT_LE(task.start, task.downloaded) << "task " << task.id;
            ASSERT_LE(task.downloaded, task.end) << "task " << task.id;
            const auto claimed = static_cast<std::size_t>(task.downloaded - task.start);
            const auto start = static_cast<std::size_t>(task.start);
            // Guards the comparison, which would throw for a start beyond the end of the file. A
            // failed assertion leaves this helper only, not the test that called it.
            ASSERT_LE(start + claimed, onDisk.size()) << "task " << task.id;
            EXPECT_TRUE(onDisk.compare(start, claimed, source, start, claimed) == 0)
                << "task " << task.id << " claims bytes that differ from the source";
        }
    }

    // Members are initialised in this order: the server's options and the local path are built
    // from dir, and resume from local, so dir has to stay first.
    testsupport::TempDir dir;
    std::unique_ptr<demo::DemoServices> services = [this] {
        demo::Options options;
        options.filesDir = dir / "served";
        return std::make_unique<demo::DemoServices>(options);
    }();
    std::string source;
    const std::string local = (dir / "file.bin").string();
    const std::string resume = local + ".xml";
};

TEST_F(DownloaderNetTest, CompleteDownloadsAreByteIdentical) {
    // Less than one segment, exactly one, two and a half, and five with an odd remainder.
    const std::size_t sizes[] = {500, kMiB, 2621440, 5 * kMiB + 12345};
    unsigned seed = 1;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        // Without both removals the next size would find the previous round's package and resume
        // file.
        std::filesystem::remove(local);
        std::filesystem::remove(resume);
        serve(randomBytes(size, seed++));
        auto downloader = makeDownloader(10, environment());
        ASSERT_EQ(downloader->downloadInit("Download"), errorcode::Success);
        const std::int32_t count = downloader->tasksCount();
        ASSERT_TRUE(runToEnd(*downloader));
        downloader->updateInfo();
        const DownloadInfo info = downloader->info();
        EXPECT_TRUE(downloader->started());
        EXPECT_GE(info.percent, 100) << "a complete download counts one byte more";
        // The last task's end lies one past the final offset, so counting both ends of each range
        // gives one extra: 500 bytes span 0 to 500, which is 501.
        EXPECT_EQ(info.downloaded, static_cast<std::int64_t>(size) + 1);
        EXPECT_GE(info.requestTimes, count);
        // Destroyed first, so that the files are read after the downloader has let go of them.
        downloader.reset();

        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(testsupport::fileText(local) == source);
        const SavedFile saved = readResumeFile(resume);
        EXPECT_EQ(saved.contentLength, static_cast<std::int64_t>(size));
        ASSERT_EQ(saved.tasks.size(), static_cast<std::size_t>(count));
        for (const auto& task : saved.tasks) {
            EXPECT_EQ(task.status, TaskState::Finished) << "task " << task.id;
            EXPECT_EQ(task.downloaded, task.end) << "task " << task.id;
        }
    }
}

// Tasks complete on the disk but not yet confirmed: a run confirms them
// without a request; confirmed ones end the download at the first pass.
TEST_F(DownloaderNetTest, CompleteTasksNeedNoRequest) {
    struct Case {
        TaskState savedStatus;
        bool started;
    } cases[] = {
        {TaskState::Attempted, true}, {TaskState::New, true}, {TaskState::Finished, false}};
    // The size gives two tasks, which the count of saved tasks below relies on.
    serve(randomBytes(2621440, 7));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.savedStatus));
        dir.write("file.bin", source);
        constexpr std::int64_t kEarlierTime = 1234;
        dir.write("file.bin.xml",
                  completeResumeFile(static_cast<std::int64_t>(source.size()), address(), local,
                                     c.savedStatus, kEarlierTime));
        // The server is shared by all cases, so the list is emptied to make the count of zero
        // speak for this run alone.
        services->clearRequests();
        auto downloader = makeDownloader(4, environment());
        ASSERT_EQ(downloader->downloadInit("Download"), errorcode::Success);
        ASSERT_TRUE(runToEnd(*downloader));
        EXPECT_EQ(downloader->started(), c.started);
        downloader.reset();

        EXPECT_EQ(gets(), 0u);
        EXPECT_TRUE(testsupport::fileText(local) == source);
        const SavedFile saved = readResumeFile(resume);
        ASSERT_EQ(saved.tasks.size(), 2u);
        for (const auto& task : saved.tasks) EXPECT_EQ(task.status, TaskState::Finished);
        EXPECT_GT(saved.downloadTime, kEarlierTime) << "saved again after the final update";
    }
}

// Requests held by the server: the stop waits for them to time out, then
// saves tasks that are no longer in a worker's hands.
TEST_F(DownloaderNetTest, StopWaitsForStalledRequestsAndTheNextRunResumes) {
    serve(randomBytes(4 * kMiB + 999, 3));
    DownloadEnvironment env = environment();
    // Bounds how long the stop has to wait, as each held request ends after 300 ms instead of the
    // fixture's 5 seconds.
    env.limits.requestTimeout = std::chrono::milliseconds(300);
    {
        auto downloader = makeDownloader(10, env);
        ASSERT_EQ(downloader->downloadInit("Download"), errorcode::Success);
        // Set only after downloadInit, which needs a normal answer to succeed; from here on the
        // requests for bytes hang.
        services->setFailMode(demo::FailMode::Stall);
        downloader->start();
        // The package has four tasks, so by now at least as many requests have reached the server
        // and the stop meets requests under way.
        ASSERT_TRUE(eventually([&] { return gets() >= 4; }));
        downloader->stop();
        downloader->join();
        EXPECT_TRUE(downloader->started());
    }
    const SavedFile saved = readResumeFile(resume);
    ASSERT_EQ(saved.tasks.size(), 4u);
    int requests = 0;
    for (const auto& task : saved.tasks) {
        EXPECT_NE(task.status, TaskState::Assigned) << "task " << task.id << " saved while running";
        EXPECT_NE(task.status, TaskState::Finished) << "task " << task.id;
        // A stalled server sent nothing, so a position past the start would claim bytes that never
        // came.
        EXPECT_EQ(task.downloaded, task.start) << "task " << task.id;
        requests += task.requestTimes;
    }
    EXPECT_GE(requests, 4);

    // The same paths are used again, so the new downloader starts from the resume file just
    // checked.
    services->setFailMode(demo::FailMode::None);
    auto next = makeDownloader(10, environment());
    ASSERT_EQ(next->downloadInit("Download"), errorcode::Success);
    ASSERT_TRUE(runToEnd(*next));
    next.reset();
    EXPECT_TRUE(testsupport::fileText(local) == source);
}

// Answers cut in half leave segments partly written; what a stop saves must
// be on the disk already, and the next run completes from there.
TEST_F(DownloaderNetTest, StopAfterPartialProgressSavesOnlyBytesOnTheDisk) {
    serve(randomBytes(4 * kMiB + 54321, 11));
    services->setFailMode(demo::FailMode::CloseEarly);
    // Declared outside the block because it is filled while the downloader lives and examined
    // after it is gone.
    SavedFile saved;
    {
        auto downloader = makeDownloader(4, environment());
        ASSERT_EQ(downloader->downloadInit("Download"), errorcode::Success);
        downloader->start();
        // Twelve requests over four tasks are three each on average, enough for half answers to
        // have moved some positions.
        ASSERT_TRUE(eventually([&] { return downloader->info().requestTimes >= 12; }));
        downloader->stop();
        downloader->join();
        // Read while the output file is still open: nothing but the saves flushed it.
        saved = readResumeFile(resume);
        expectSavedPositionsBackedByFile(saved, testsupport::fileText(local));
    }
    ASSERT_EQ(saved.tasks.size(), 4u);
    // Both comparisons are strict: a task still at its start or already at its end would not show
    // that a position inside a segment is saved.
    const bool partial = std::any_of(saved.tasks.begin(), saved.tasks.end(), [](const auto& t) {
        return t.downloaded > t.start && t.downloaded < t.end;
    });
    EXPECT_TRUE(partial) << "half answers should leave some segment part-way";

    services->setFailMode(demo::FailMode::None);
    // Has to continue from positions inside segments, so a wrong offset would show as a difference
    // in the final comparison.
    auto next = makeDownloader(4, environment());
    ASSERT_EQ(next->downloadInit("Download"), errorcode::Success);
    ASSERT_TRUE(runToEnd(*next));
    next.reset();
    EXPECT_TRUE(testsupport::fileText(local) == source);
}

}  // namespace
