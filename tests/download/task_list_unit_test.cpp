/*
 * Drives the download task manager from task lists through segment building and progress
 * accounting to the resume file, without a working network. Most tests set up a temporary folder
 * and a manager on an address that fails at once, then change the tasks in place and compare the
 * list, the saved XML, the logged lines or the reported events. The resume tests write the XML,
 * and where needed the package, before the manager reads them, and readTasks has to come before
 * checkTasks because the check judges what was read. loadDownloadTask covers both steps and, when
 * the check refuses the file, goes on to build a new list. The parameterized tables hold one
 * edited resume file per case with the error code it must give.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "download/download_task_manager.h"
#include "support/event_recorder.h"
#include "support/file_text.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

using Event = UsageEvent;

// An address no transfer can use, so the probes fail at once without a network.
constexpr const char* kNowhere = "qh-none://nowhere/pkg.bin";

// The report callback keeps a pointer to this object, so a fixture has to stay where it was built;
// copying or moving it would leave the manager reporting into the old one.
struct ManagerFixture {
    explicit ManagerFixture(AnnouncedPackage announcement = {})
        : announced(std::move(announcement)) {}

    testsupport::TempDir dir;
    std::vector<Event> events;
    AnnouncedPackage announced;
    // Members are initialized in declaration order, and environment() reads announced and captures
    // this for events. The manager therefore has to stay below dir, events and announced.
    CDownloadTaskManager manager{kNowhere, (dir / "pkg.bin").string(),
                                 (dir / "pkg.bin.xml").string(), environment()};

    DownloadEnvironment environment() {
        DownloadEnvironment env;
        env.report = [this](const UsageEvent& event) { events.push_back(event); };
        // No pause between length probes, so the tests that run into several failed probes finish
        // at once.
        env.limits.probeRetryDelay = std::chrono::milliseconds(0);
        env.announced = announced;
        return env;
    }
    std::string resumeText() const { return testsupport::fileText(manager.resumeFilePath()); }
};

// Empties the pending list by taking tasks until none is left. The bound of 100 ends the loop if
// hasPendingTasks never turns false. The pointers stay owned by the manager, so they are good only
// while it keeps its tasks.
std::vector<DownloadTask*> takeAll(CTaskManager& manager) {
    std::vector<DownloadTask*> taken;
    for (int bound = 0; bound < 100 && manager.hasPendingTasks(); ++bound) {
        taken.push_back(manager.takeNextTask());
    }
    return taken;
}

std::vector<std::int32_t> idsOf(const std::vector<DownloadTask*>& tasks) {
    std::vector<std::int32_t> ids;
    for (const auto* task : tasks) ids.push_back(task->TaskId);
    return ids;
}

// The status is set before the task is handed over because addTask sorts by it: a finished task
// goes into the full list but is not made pending.
std::unique_ptr<DownloadTask> taskWith(std::int32_t id, TaskState status = TaskState::New) {
    auto task = std::make_unique<DownloadTask>();
    task->TaskId = id;
    task->TaskStatus = status;
    return task;
}

// --- the three lists -------------------------------------------------------

TEST(TaskManager, PendingTasksAreTakenLastInFirstOutAndRequeuedOnTop) {
    // Ids 1, 2, 3 go in and 3, 2 come out, which leaves 1 pending. After 3 is marked attempted and
    // 2 finished, the requeue puts 3 back above 1 and drops 2, hence the expected 3, 1.
    CTaskManager manager;
    for (std::int32_t id = 1; id <= 3; ++id) manager.addTask(taskWith(id));
    manager.addTask(taskWith(4, TaskState::Finished));  // never pending

    DownloadTask* three = manager.takeNextTask();
    DownloadTask* two = manager.takeNextTask();
    ASSERT_EQ(three->TaskId, 3);
    ASSERT_EQ(two->TaskId, 2);
    EXPECT_EQ(three->TaskStatus, TaskState::Assigned);
    EXPECT_TRUE(manager.hasUnfinishedTasks());

    three->TaskStatus = TaskState::Attempted;
    two->TaskStatus = TaskState::Finished;
    manager.requeueUnfinishedTasks();
    EXPECT_THAT(idsOf(takeAll(manager)), ElementsAre(3, 1));
    // An empty pending list gives a null pointer, so callers have to test the result before using
    // it.
    EXPECT_EQ(manager.takeNextTask(), nullptr);

    // Everything taken is now assigned; it is unfinished until marked so.
    EXPECT_TRUE(manager.hasUnfinishedTasks());
    // allTasks still holds the tasks that were taken and the one added as finished, so this loop
    // reaches all four.
    for (const auto& task : manager.allTasks()) task->TaskStatus = TaskState::Finished;
    EXPECT_FALSE(manager.hasUnfinishedTasks());
    manager.requeueUnfinishedTasks();
    EXPECT_FALSE(manager.hasPendingTasks());
}

TEST(TaskManager, RequeueKeepsAssignedOrderAndLeavesRunningTasks) {
    CTaskManager manager;
    for (std::int32_t id = 1; id <= 4; ++id) manager.addTask(taskWith(id));
    const auto taken = takeAll(manager);  // 4, 3, 2, 1
    // Taking a task marks it assigned, so task 1, which is not touched here, counts as running
    // just like task 3. Only 4 and 2 are due to return.
    taken[0]->TaskStatus = TaskState::New;
    taken[1]->TaskStatus = TaskState::Assigned;  // still with a worker
    taken[2]->TaskStatus = TaskState::Attempted;
    manager.requeueUnfinishedTasks();
    // Moved in assigned order (4 then 2), so 2 is on top of the stack.
    EXPECT_THAT(idsOf(takeAll(manager)), ElementsAre(2, 4));
}

TEST(TaskManager, NullTasksAreRefusedAndClearEmptiesEverything) {
    CTaskManager manager;
    // A result of 0 means the task was refused. Nothing is stored, so a later walk over the lists
    // meets no null entry.
    EXPECT_EQ(manager.addPendingTask(nullptr), 0);
    EXPECT_EQ(manager.addAssignedTask(nullptr), 0);
    manager.addTask(taskWith(1));
    manager.addTask(taskWith(2, TaskState::Finished));
    manager.clear();
    EXPECT_TRUE(manager.allTasks().empty());
    EXPECT_FALSE(manager.hasPendingTasks());
    EXPECT_FALSE(manager.hasUnfinishedTasks());
}

// --- segments ---------------------------------------------------------------

struct SegmentCase {
    // The length also serves as EndPos of the last segment, one more than the index of the last
    // byte. Earlier segments end on their own last byte, such as 1048575.
    std::int64_t length;
    std::vector<std::pair<std::int64_t, std::int64_t>> segments;  // StartPos, EndPos
};

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, CoverTheFileInMebibytesWithTheLastEndingAtTheLength) {
    const SegmentCase& c = GetParam();
    ManagerFixture f;
    f.manager.buildTasks(c.length);

    EXPECT_EQ(f.manager.ContentLength, c.length);
    EXPECT_EQ(f.manager.TasksCount, static_cast<std::int32_t>(c.segments.size()));
    std::vector<std::pair<std::int64_t, std::int64_t>> built;
    for (const auto& task : f.manager.allTasks()) {
        built.emplace_back(task->StartPos, task->EndPos);
        // built has already grown by this task, so its size is the expected id: ids start at 1 and
        // follow the list order.
        EXPECT_EQ(task->TaskId, static_cast<std::int32_t>(built.size()));
        EXPECT_EQ(task->DownloadedPos, task->StartPos);
        EXPECT_EQ(task->TaskStatus, TaskState::New);
        EXPECT_EQ(task->RemotePath, kNowhere);
        EXPECT_EQ(task->LocalPath, (f.dir / "pkg.bin").string());
    }
    EXPECT_THAT(built, ElementsAreArray(c.segments));
    // Each untouched segment already counts as one byte, because the sum takes both ends of the
    // range: DownloadedPos - StartPos + 1. Three fresh segments report 3, not 0.
    EXPECT_EQ(f.manager.downloadedBytes(), static_cast<std::int64_t>(c.segments.size()));

    // Workers begin with the first segment and go on in order.
    std::vector<std::int32_t> inOrder(f.manager.allTasks().size());
    // Pending tasks come off a stack, so rising ids here mean that buildTasks stacks the highest
    // segment first. Reversing that order would make workers start at the end of the file.
    std::iota(inOrder.begin(), inOrder.end(), 1);
    EXPECT_THAT(idsOf(takeAll(f.manager)), ElementsAreArray(inOrder));
    for (const auto& task : f.manager.allTasks()) {
        task->DownloadedPos = task->EndPos;
        task->TaskStatus = TaskState::Finished;
    }
    EXPECT_TRUE(f.manager.allTasksFinished());
    // The same inclusive count, with the last EndPos equal to the length, makes a finished
    // download report one byte more than it has. For 500 that is 501.
    EXPECT_EQ(f.manager.downloadedBytes(), c.length + 1);
}

// The values lie around the size limits: below one segment, exactly one, one byte over, two and a
// half, and exactly three. At 1048577 the extra byte must not open a second segment.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Segments,
    testing::Values(SegmentCase{500, {{0, 500}}}, SegmentCase{1048576, {{0, 1048576}}},
                    SegmentCase{1048577, {{0, 1048577}}},
                    SegmentCase{2621440, {{0, 1048575}, {1048576, 2621440}}},
                    SegmentCase{3145728, {{0, 1048575}, {1048576, 2097151}, {2097152, 3145728}}}));

TEST(TaskAccounting, TimeAndRequestsAddUpAndResetClearsThem) {
    ManagerFixture f;
    f.manager.buildTasks(2621440);
    f.manager.allTasks()[0]->RequestTimes = 3;
    f.manager.allTasks()[1]->RequestTimes = 4;
    EXPECT_EQ(f.manager.totalRequestTimes(), 7);
    EXPECT_EQ(f.manager.addDownloadTime(1500), 1500);
    // 1500 + 4294967295 = 4294968795 no longer fits 32 bits, so the running total has to be kept
    // in a wider type. The call returns the new total, not the amount added.
    EXPECT_EQ(f.manager.addDownloadTime(4294967295u), 4294968795);
    EXPECT_FALSE(f.manager.allTasksFinished());
    f.manager.reset();
    EXPECT_EQ(f.manager.ContentLength, 0);
    EXPECT_EQ(f.manager.DownloadTime, 0);
    EXPECT_TRUE(f.manager.allTasks().empty());
    // With no tasks at all the answer is true, so allTasksFinished alone does not prove that
    // anything was downloaded. Callers have to know that a list was built.
    EXPECT_TRUE(f.manager.allTasksFinished());
}

// What the digests following a download may read: the bytes of complete
// segments from the file's start on and up to its end. A middle segment
// stays one byte short until its last byte is in.
enum class Part { Untouched, OneShort, Complete };

// OneShort relies on a segment being complete only when DownloadedPos equals EndPos. For the first
// segment that is 1048575, so 1048574 must still count as incomplete.
void setPart(DownloadTask& task, Part part) {
    task.DownloadedPos = part == Part::Untouched  ? task.StartPos
                         : part == Part::OneShort ? task.EndPos - 1
                                                  : task.EndPos;
}

TEST(TaskAccounting, FinalBytesAreThoseOfCompleteSegmentsFromEitherEnd) {
    constexpr std::uint64_t kMiB = 1048576;
    // Three segments come out of this length: they start at 0, 1 MiB and 2 MiB, and the last takes
    // the extra 100 bytes.
    constexpr std::uint64_t kLength = 3 * kMiB + 100;
    using enum Part;
    // prefixEnd is where the unbroken run of complete segments from the start stops, and
    // suffixStart is where the run reaching the end begins. With complete, one short, complete
    // they are 1 MiB and 2 MiB. An empty prefix is 0 and an empty suffix is kLength, so a complete
    // segment in the middle alone changes neither.
    const struct Case {
        std::vector<Part> parts;
        std::uint64_t prefixEnd, suffixStart;
    } cases[] = {
        {{Untouched, Untouched, Untouched}, 0, kLength},
        {{Complete, Untouched, Untouched}, kMiB, kLength},
        {{OneShort, Untouched, Untouched}, 0, kLength},
        {{Complete, Complete, OneShort}, 2 * kMiB, kLength},
        {{Untouched, Untouched, Complete}, 0, 2 * kMiB},
        {{Untouched, Complete, Complete}, 0, kMiB},
        {{Untouched, Complete, Untouched}, 0, kLength},
        {{Complete, OneShort, Complete}, kMiB, 2 * kMiB},
        {{Complete, Complete, Complete}, kLength, 0},
    };
    for (const Case& c : cases) {
        ManagerFixture f;
        f.manager.buildTasks(kLength);
        // Stops before the loop below indexes the tasks by the number of parts, which would run
        // past the list if the segment count ever changed.
        ASSERT_EQ(f.manager.allTasks().size(), c.parts.size());
        for (std::size_t i = 0; i < c.parts.size(); ++i)
            setPart(*f.manager.allTasks()[i], c.parts[i]);
        EXPECT_EQ(f.manager.finalBytes(),
                  (platform::FinalBytes{kLength, c.prefixEnd, c.suffixStart}))
            << "prefix " << c.prefixEnd << " suffix " << c.suffixStart;
    }

    // One whole-file stream is final only once it is complete.
    ManagerFixture single;
    single.manager.buildTasks(kLength);
    // Must follow buildTasks, which supplies the length. Afterwards one task spans the file, so
    // there is no partial prefix: one byte short gives 0 and kLength, and complete gives kLength
    // and 0.
    single.manager.switchToSingleStream();
    DownloadTask& whole = *single.manager.allTasks().front();
    setPart(whole, OneShort);
    EXPECT_EQ(single.manager.finalBytes(), (platform::FinalBytes{kLength, 0, kLength}));
    setPart(whole, Complete);
    EXPECT_EQ(single.manager.finalBytes(), (platform::FinalBytes{kLength, kLength, 0}));
}

// --- resume file ------------------------------------------------------------

TEST(ResumeFile, IsWrittenIndentedInTheFixedElementOrder) {
    ManagerFixture f;
    f.manager.buildTasks(500);
    DownloadTask& task = *f.manager.allTasks()[0];
    // The ampersand and angle brackets must come out escaped, or the saved file could not be
    // parsed again.
    task.RemotePath = "http://h/a?x=1&y=<2>";
    task.LocalPath = "/tmp/o.bin";
    task.DownloadedPos = 200;
    task.TaskStatus = TaskState::Attempted;
    task.RequestTimes = 3;
    f.manager.DownloadTime = 1234;

    ASSERT_TRUE(f.manager.saveTasks());
    // The whole text is compared, so a new, renamed or moved element fails here. With nothing
    // announced and no validators known, the elements for them are left out instead of being
    // written empty.
    EXPECT_EQ(f.resumeText(),
              "<TaskInfo>\n"
              "    <TasksCount>1</TasksCount>\n"
              "    <ContentLength>500</ContentLength>\n"
              "    <DownloadTime>1234</DownloadTime>\n"
              "    <Task>\n"
              "        <StartPos>0</StartPos>\n"
              "        <EndPos>500</EndPos>\n"
              "        <DownloadedPos>200</DownloadedPos>\n"
              "        <RemotePath>http://h/a?x=1&amp;y=&lt;2&gt;</RemotePath>\n"
              "        <LocalPath>/tmp/o.bin</LocalPath>\n"
              "        <TaskStatus>2</TaskStatus>\n"
              "        <TaskId>1</TaskId>\n"
              "        <RequestTimes>3</RequestTimes>\n"
              "    </Task>\n"
              "</TaskInfo>\n");
    // Only the resume file is left: the temporary one was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 1);
}

// Covers a finished, a partly loaded and an untouched segment. RequestTimes is the exception: 9 is
// saved for the second task, yet each loaded task starts again at 0.
TEST(ResumeFile, RoundTripKeepsEveryFieldButRequestTimes) {
    ManagerFixture saved;
    saved.manager.buildTasks(3145728);
    const auto& tasks = saved.manager.allTasks();
    tasks[0]->DownloadedPos = tasks[0]->EndPos;
    tasks[0]->TaskStatus = TaskState::Finished;
    tasks[1]->DownloadedPos = 1048576 + 77;
    // A task saved as assigned belonged to a worker that no longer exists. Its status is kept on
    // loading, but it must become pending again, which is why 2 is among the ids taken at the end.
    tasks[1]->TaskStatus = TaskState::Assigned;
    tasks[1]->RequestTimes = 9;
    // Larger than 32 bits can hold, so a narrower parse on loading would show.
    saved.manager.DownloadTime = 987654321012;
    ASSERT_TRUE(saved.manager.saveTasks());

    // The package must reach as far as the saved positions claim. The second segment stands at
    // 1048653, so a file of exactly that many bytes is just enough for checkTasks.
    const auto package = saved.dir.write("pkg.bin", std::string(1048576 + 77, 'p'));
    // Reads from the folder that saved owns, so saved has to outlive the reading. Being declared
    // later, loaded is also destroyed first.
    CDownloadTaskManager loaded(kNowhere, package.string(), saved.manager.resumeFilePath(), {});
    loaded.readTasks();
    EXPECT_EQ(loaded.checkTasks(), errorcode::Success);
    EXPECT_EQ(loaded.TasksCount, 3);
    EXPECT_EQ(loaded.ContentLength, 3145728);
    EXPECT_EQ(loaded.DownloadTime, 987654321012);
    const auto expected = saved.manager.snapshotTasks();
    const auto actual = loaded.snapshotTasks();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].StartPos, expected[i].StartPos);
        EXPECT_EQ(actual[i].EndPos, expected[i].EndPos);
        EXPECT_EQ(actual[i].DownloadedPos, expected[i].DownloadedPos);
        EXPECT_EQ(actual[i].RemotePath, expected[i].RemotePath);
        EXPECT_EQ(actual[i].LocalPath, expected[i].LocalPath);
        EXPECT_EQ(actual[i].TaskStatus, expected[i].TaskStatus);
        EXPECT_EQ(actual[i].TaskId, expected[i].TaskId);
        EXPECT_EQ(actual[i].RequestTimes, 0);
    }
    // The finished task is not handed out again; the others are, in segment order.
    EXPECT_THAT(idsOf(takeAll(loaded)), ElementsAre(2, 3));
}

// Saving reports the failure through its result and does not create missing folders. Callers that
// need to resume later have to look at that result.
TEST(ResumeFile, SaveFailsWhenTheFolderIsMissing) {
    testsupport::TempDir dir;
    CDownloadTaskManager manager(kNowhere, "x", (dir / "no/such/folder/x.xml").string(), {});
    manager.buildTasks(10);
    EXPECT_FALSE(manager.saveTasks());
}

// A resume file of 2.5 MiB in two segments, consistent unless a case changes it.
constexpr const char* kValidFile =
    "<TaskInfo>\n"
    "<TasksCount>2</TasksCount><ContentLength>2621440</ContentLength>"
    "<DownloadTime>5</DownloadTime>\n"
    "<Task><StartPos>0</StartPos><EndPos>1048575</EndPos><DownloadedPos>1048575</DownloadedPos>"
    "<RemotePath>http://old.example/pkg.bin</RemotePath><LocalPath>/old/pkg.bin</LocalPath>"
    "<TaskStatus>1</TaskStatus><TaskId>1</TaskId><RequestTimes>4</RequestTimes></Task>\n"
    "<Task><StartPos>1048576</StartPos><EndPos>2621440</EndPos>"
    "<DownloadedPos>1048576</DownloadedPos>"
    "<RemotePath>http://old.example/pkg.bin</RemotePath><LocalPath>/old/pkg.bin</LocalPath>"
    "<TaskStatus>3</TaskStatus><TaskId>2</TaskId><RequestTimes>4</RequestTimes></Task>\n"
    "</TaskInfo>\n";

// Bytes of the package beside the resume file; kValidFile claims the first segment.
constexpr std::int64_t kClaimedBytes = 1048576;
// Below zero, so it cannot be mistaken for an empty package of 0 bytes.
constexpr std::int64_t kNoPackage = -1;

// The default package size equals the content length of kValidFile. A case that sets no size
// therefore fails because of its XML, not for lack of bytes on disk.
struct CheckCase {
    const char* name;
    std::string text;
    errorcode expected;
    std::int64_t packageSize = 2621440;
};

void writePackage(const testsupport::TempDir& dir, std::int64_t size) {
    if (size == kNoPackage) return;
    dir.write("pkg.bin", std::string(static_cast<std::size_t>(size), 'p'));
}

// Changes the first match only. Throwing when there is none keeps a case from testing the unedited
// file after the wording of kValidFile has changed.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return text.replace(at, from.size(), to);
}

// Edits only from the second task on. Many strings occur in both tasks, and a plain edit would hit
// the first one.
std::string secondTask(const std::string& from, const std::string& to) {
    const std::string valid = kValidFile;
    const auto second = valid.find("<Task><StartPos>1048576");
    return valid.substr(0, second) + edited(valid.substr(second), from, to);
}

// Search strings take in the start of the closing tag so they pick one element: >2621440</C is the
// content length, while >2621440</E is the end of the second segment. Cases that change two values
// keep these in step, so that the limit itself is tested: largest_position raises the end and the
// length together. Names become part of the test name, so they must be unique and use only
// letters, digits and underscores.
std::vector<CheckCase> checkCases() {
    const std::string valid = kValidFile;
    const std::string big = "9223372036854775807";
    return {
        {"consistent_from_another_address", valid, errorcode::Success},
        {"unknown_elements_skipped",
         edited(valid, "<DownloadTime>", "<Extra>1</Extra><DownloadTime>"), errorcode::Success},
        {"content_length_differs", edited(valid, ">2621440</C", ">2621439</C"),
         errorcode::TaskFileInvalid},
        {"downloaded_before_segment", secondTask(">1048576</D", ">1048575</D"),
         errorcode::TaskFileInvalid},
        {"downloaded_past_segment", secondTask(">1048576</D", ">2621441</D"),
         errorcode::TaskFileInvalid},
        {"finished_but_incomplete", edited(valid, ">1048575</D", ">1048000</D"),
         errorcode::TaskFileInvalid},
        {"unknown_status", secondTask(">3</TaskS", ">7</TaskS"), errorcode::TaskFileInvalid},
        {"negative_status", secondTask(">3</TaskS", ">-1</TaskS"), errorcode::TaskFileInvalid},
        {"huge_tasks_count", edited(valid, ">2</TasksC", ">2147483647</TasksC"),
         errorcode::TaskFileInvalid},
        {"negative_tasks_count", edited(valid, ">2</TasksC", ">-2</TasksC"),
         errorcode::TaskFileInvalid},
        {"overflowing_position", secondTask(">2621440</E", ">99999999999999999999</E"),
         errorcode::TaskFileInvalid},
        {"largest_position",
         edited(secondTask(">2621440</E", ">" + big + "</E"), ">2621440</C", ">" + big + "</C"),
         errorcode::TaskFileInvalid},
        {"negative_positions",
         edited(edited(valid, "<StartPos>0<", "<StartPos>-1048576<"), "<TaskId>1<", "<TaskId>0<"),
         errorcode::TaskFileInvalid},
        {"missing_task_id", secondTask("<TaskId>2</TaskId>", ""), errorcode::TaskFileInvalid},
        {"empty_task", edited(valid, "<Task><StartPos>0", "<Task/><Task><StartPos>0"),
         errorcode::TaskFileInvalid},
        {"no_tasks",
         "<TaskInfo><TasksCount>0</TasksCount><ContentLength>-1</ContentLength>"
         "</TaskInfo>",
         errorcode::TaskFileInvalid},
        {"garbage", "not xml <<< at all", errorcode::TaskFileInvalid},
        {"empty_file", "", errorcode::TaskFileInvalid},
        {"package_holds_the_claimed_bytes", valid, errorcode::Success, kClaimedBytes},
        {"package_missing", valid, errorcode::TaskFileInvalid, kNoPackage},
        {"package_shorter_than_claimed", valid, errorcode::TaskFileInvalid, kClaimedBytes - 1},
        {"nothing_claimed_no_package_needed",
         edited(edited(valid, ">1048575</D", ">0</D"), "<TaskStatus>1<", "<TaskStatus>0<"),
         errorcode::Success, kNoPackage},
    };
}

// Sorted by start, the three ranges cover 0 to 3145728 without a gap, and each DownloadedPos
// equals its StartPos, so no package bytes are claimed. The list must still be refused, since
// tasks are expected in segment order.
std::vector<CheckCase> orderCase() {
    // Three segments saved in the order 1, 3, 2.
    std::string text = "<TaskInfo><TasksCount>3</TasksCount><ContentLength>3145728</ContentLength>";
    // The first element names its type so that the list type can be deduced; the others follow it.
    // The numbers are plain int, which is wide enough for these positions.
    for (const auto& [id, start, end] :
         {std::tuple{1, 0, 1048575}, {3, 2097152, 3145728}, {2, 1048576, 2097151}}) {
        text += "<Task><StartPos>" + std::to_string(start) + "</StartPos><EndPos>" +
                std::to_string(end) + "</EndPos><DownloadedPos>" + std::to_string(start) +
                "</DownloadedPos><TaskId>" + std::to_string(id) + "</TaskId></Task>";
    }
    return {{"saved_in_order_1_3_2", text + "</TaskInfo>", errorcode::TaskFileInvalid}};
}

class ResumeCheck : public testing::TestWithParam<CheckCase> {};

// Both files have to be in place before readTasks and checkTasks. The fixture announces no
// package, so only the segments and the size on disk decide.
TEST_P(ResumeCheck, AcceptsOnlyConsistentSegmentsBackedByThePackage) {
    ManagerFixture f;
    f.dir.write("pkg.bin.xml", GetParam().text);
    writePackage(f.dir, GetParam().packageSize);
    f.manager.readTasks();
    EXPECT_EQ(f.manager.checkTasks(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ResumeCheck, testing::ValuesIn(checkCases()),
                         [](const auto& info) { return std::string(info.param.name); });
// A second instantiation of the same suite needs a prefix of its own, here Order, or the test
// names would clash.
INSTANTIATE_TEST_SUITE_P(Order, ResumeCheck, testing::ValuesIn(orderCase()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the package a resume file belongs to ------------------------------------

constexpr const char* kMd5 = "0123456789abcdef0123456789abcdef";
// Has the same form and length as kMd5, so a mismatch is one of value and not of format.
constexpr const char* kOtherMd5 = "fedcba9876543210fedcba9876543210";
// The quotes belong to the value, as in the HTTP header. They have to survive loading and saving
// unchanged for a later comparison with the server to succeed.
constexpr const char* kETag = "\"5f3a-280000\"";
constexpr const char* kDate = "Tue, 15 Dec 2026 10:00:00 GMT";

// kValidFile as this build writes it for a package announced with md5.
std::string withIdentity(const std::string& md5) {
    // Goes directly after DownloadTime, the place where saveTasks puts these elements. If the text
    // of that element in kValidFile changes, edited throws.
    return edited(kValidFile, "<DownloadTime>5</DownloadTime>",
                  "<DownloadTime>5</DownloadTime><AnnouncedMd5>" + md5 +
                      "</AnnouncedMd5><AnnouncedSize>2621440</AnnouncedSize><ETag>" + kETag +
                      "</ETag><LastModified>" + kDate + "</LastModified>");
}

TEST(ResumeFile, RecordsTheAnnouncedPackageAndTheServersValidators) {
    ManagerFixture f({kMd5, 2621440});
    f.dir.write("pkg.bin.xml", withIdentity(kMd5));
    writePackage(f.dir, kClaimedBytes);
    // The server does not answer: the recorded validators are what the
    // requests expect and what the next save writes.
    ASSERT_EQ(f.manager.loadDownloadTask("Download"), errorcode::Success);
    for (const auto& task : f.manager.allTasks())
        EXPECT_EQ(task->Validators, (ServerValidators{kETag, kDate})) << task->TaskId;
    ASSERT_TRUE(f.manager.saveTasks());
    const std::string recorded =
        "    <DownloadTime>5</DownloadTime>\n    <AnnouncedMd5>" + std::string(kMd5) +
        "</AnnouncedMd5>\n    <AnnouncedSize>2621440</AnnouncedSize>\n"
        "    <ETag>" +
        kETag + "</ETag>\n    <LastModified>" + kDate + "</LastModified>\n    <Task>\n";
    // The input had no indentation, so finding these indented lines shows that the elements were
    // written anew from what had been loaded, not copied from the old file.
    EXPECT_THAT(f.resumeText(), testing::HasSubstr(recorded));
}

struct IdentityCase {
    const char* name;
    std::string text;
    AnnouncedPackage announced;
    errorcode expected;
};

// An announcement is compared only if there is one now: with none, even a file that records an MD5
// is continued. With one, the recorded MD5 must match in any letter case and the size exactly, so
// 2621441 against 2621440 is refused. A file without a record is refused as well.
std::vector<IdentityCase> identityCases() {
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    return {
        {"old_format_nothing_announced", kValidFile, {}, errorcode::Success},
        // A file of a build that recorded only the length cannot show that
        // its bytes are of the announced package.
        {"old_format_with_an_announcement", kValidFile, {kMd5, 2621440}, errorcode::PackageChanged},
        {"old_format_with_an_announced_size", kValidFile, {"", 2621440}, errorcode::PackageChanged},
        {"same_announcement_in_another_case",
         withIdentity(kMd5),
         {upper, 2621440},
         errorcode::Success},
        {"another_md5_of_the_same_size",
         withIdentity(kMd5),
         {kOtherMd5, 2621440},
         errorcode::PackageChanged},
        {"another_announced_size", withIdentity(kMd5), {kMd5, 2621441}, errorcode::PackageChanged},
        {"nothing_announced_now", withIdentity(kMd5), {}, errorcode::Success},
    };
}

class ResumeIdentity : public testing::TestWithParam<IdentityCase> {};

// The package holds all the claimed bytes and the segments are consistent, so the announcement
// alone decides. PackageChanged is kept apart from TaskFileInvalid because loading logs a
// different reason for it.
TEST_P(ResumeIdentity, AFileOfAnotherPackageIsNeverContinued) {
    ManagerFixture f(GetParam().announced);
    f.dir.write("pkg.bin.xml", GetParam().text);
    writePackage(f.dir, kClaimedBytes);
    f.manager.readTasks();
    EXPECT_EQ(f.manager.checkTasks(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ResumeIdentity, testing::ValuesIn(identityCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- load or build ----------------------------------------------------------

TEST(LoadDownloadTask, DropsTheFilesOfAnotherPackageAtOnceSayingWhy) {
    ManagerFixture f({kOtherMd5, 2621440});
    f.dir.write("pkg.bin.xml", withIdentity(kMd5));
    writePackage(f.dir, kClaimedBytes);
    // Created before the call under test, so that it can collect the lines that call writes.
    testsupport::LogLines log;
    // The fresh list needs a length, which this address cannot give.
    EXPECT_EQ(f.manager.loadDownloadTask("Download"), errorcode::NoContentLength);
    EXPECT_EQ(log.count(" Resume file is of another package (announced MD5 " + std::string(kMd5) +
                        " -> " + kOtherMd5 + "), the download starts over"),
              1);
    // Only one reason may be logged: a changed package is not also reported as a broken file.
    EXPECT_FALSE(log.has(" taskinfo file error"));
    EXPECT_FALSE(std::filesystem::exists(f.manager.resumeFilePath()));
    // The old package is cut to zero bytes and not deleted, so bytes of the other package cannot
    // be mixed with new ones.
    EXPECT_EQ(std::filesystem::file_size(f.dir / "pkg.bin"), 0u);
}

// The length comes from the resume file, so loading succeeds although the address cannot answer,
// and no size request is reported.
TEST(LoadDownloadTask, UsesAConsistentFileWithoutAGetSizeEvent) {
    ManagerFixture f;
    f.dir.write("pkg.bin.xml", kValidFile);
    writePackage(f.dir, kClaimedBytes);
    testsupport::LogLines log;
    EXPECT_EQ(f.manager.loadDownloadTask("Download"), errorcode::Success);
    EXPECT_TRUE(log.has(" Load tasks from file success!"));
    EXPECT_EQ(f.manager.ContentLength, 2621440);
    EXPECT_EQ(f.manager.DownloadTime, 5);
    EXPECT_TRUE(f.events.empty());
}

TEST(LoadDownloadTask, DropsAnInconsistentFileAndBuildsAfresh) {
    ManagerFixture f;
    // The segments still end at 2621440, which contradicts a length of 5.
    f.dir.write("pkg.bin.xml", edited(kValidFile, ">2621440</C", ">5</C"));
    testsupport::LogLines log;
    // The fresh list needs a length, which this address cannot give.
    EXPECT_EQ(f.manager.loadDownloadTask("Download"), errorcode::NoContentLength);
    EXPECT_TRUE(log.has(" taskinfo file error"));
    EXPECT_TRUE(f.manager.allTasks().empty());
    EXPECT_EQ(f.manager.ContentLength, 0);
    // The file held 5 here. Zero shows that values read before the check failed are cleared and do
    // not leak into the new list.
    EXPECT_EQ(f.manager.DownloadTime, 0);
}

TEST(LoadDownloadTask, WithoutAFileFiveFailedProbesAreReported) {
    ManagerFixture f;
    testsupport::LogLines log;
    EXPECT_EQ(f.manager.loadDownloadTask("Download"), errorcode::NoContentLength);
    // One entry per probe, joined by slashes. The event and the log line carry the same text, so a
    // change to the number of tries or to the format shows in both.
    const std::string outcomes = "error:1/error:1/error:1/error:1/error:1";
    EXPECT_THAT(f.events, ElementsAre(Event{"GetSize", "Download", outcomes}));
    EXPECT_TRUE(log.has(" GetSize: Download, " + outcomes));
    EXPECT_TRUE(log.has(" [Error]: Get ContentLength Fail, tried 5 times"));
    EXPECT_FALSE(log.has(" taskinfo file error"));
    EXPECT_TRUE(f.manager.allTasks().empty());
}

// The action only controls reporting. The probes still run and fail with the same code as in the
// test above.
TEST(GenerateDownloadTask, WithoutAnEventActionNothingIsReported) {
    ManagerFixture f;
    testsupport::LogLines log;
    EXPECT_EQ(f.manager.generateDownloadTask(""), errorcode::NoContentLength);
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(log.has(" GetSize: "));
}

}  // namespace
