// The trace file of the service queries beside the user's temporary files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <regex>

#include "config_test_support.h"
#include "fake_downloader_client.h"
#include "support/temp_dir.h"

namespace {
using configtest::readLines;

// Checks the trace that GetDownloaderInfo appends to a file in the record's folder. Each attempt
// writes one line before the query and one with its result, both matching this pattern. The
// fixture runs the whole loading order on a temporary folder, and the tests then read the file
// back. Failing to write the trace must never change the outcome of the load.
const std::regex kTraceLine(
    R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} GetDownloaderInfo(\.\.\.| return -?\d+))");

class TraceFile : public ::testing::Test {
  protected:
    // Runs the loading order with the fake service and the trace in folder.
    void loadWithTraceIn(const std::filesystem::path& folder) {
        CConfigure record(135, 1033, 124, client, folder);
        config::loadProductConfiguration(record, configtest::Labels().lookup());
        EXPECT_EQ(record.state, ConfigState::Loaded);
    }

    testsupport::TempDir dir;
    // Built from dir, which must therefore be declared first.
    std::filesystem::path trace = dir / config::kTraceFileName;
    std::shared_ptr<FakeDownloaderClient> client = std::make_shared<FakeDownloaderClient>();
};

// Nothing is scripted, so all three attempts fail and leave 3 x 2 = 6 lines, with starts at even
// indexes and results at odd ones. The record still ends Loaded, from the labels.
TEST_F(TraceFile, EveryAttemptWritesAPairOfLines) {
    loadWithTraceIn(dir.path());
    const auto lines = readLines(trace);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_TRUE(std::regex_match(lines[i], kTraceLine));
        EXPECT_TRUE(lines[i].ends_with(i % 2 == 0 ? " GetDownloaderInfo..."
                                                  : " GetDownloaderInfo return -1"));
    }
}

// The file is appended to, not rewritten. One old line and the pair of the single successful
// attempt make three.
TEST_F(TraceFile, SuccessIsTracedAndEarlierLinesAreKept) {
    dir.write(config::kTraceFileName, "earlier run\n");
    client->script({configtest::namedAnswer()});
    loadWithTraceIn(dir.path());
    const auto lines = readLines(trace);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_TRUE(std::regex_match(lines[2], kTraceLine));
    EXPECT_TRUE(lines[2].ends_with(" GetDownloaderInfo return 0")) << lines[2];
}

TEST_F(TraceFile, NewFileIsPrivateToTheUser) {
    loadWithTraceIn(dir.path());
    struct stat info {};
    ASSERT_EQ(::stat(trace.c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Two links are tried: one to an existing file, which must keep its content, and one to a missing
// file, which must not be created through the link.
TEST_F(TraceFile, PlantedLinkIsNotFollowed) {
    const auto victim = dir.write("victim", "untouched");
    std::filesystem::create_symlink(victim, trace);
    const auto absent = dir / "absent";
    std::filesystem::create_directory(dir / "second");
    std::filesystem::create_symlink(absent, dir / "second" / config::kTraceFileName);

    loadWithTraceIn(dir.path());
    loadWithTraceIn(dir / "second");
    EXPECT_EQ(readLines(victim), std::vector<std::string>{"untouched"});
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(TraceFile, UnusableFolderOnlyLosesTheTrace) {
    const auto blocker = dir.write("blocker", "a file where a folder should be");
    // An empty path is a case of its own, besides a file in the folder's place and a folder that
    // does not exist.
    for (const auto& folder : {blocker, dir / "missing", std::filesystem::path()}) {
        SCOPED_TRACE(folder);
        // Scripted anew on each pass, since the two attempts use up both answers.
        client->script({std::nullopt, configtest::namedAnswer("<Md5>m</Md5>")});
        CConfigure record(135, 1033, 124, client, folder);
        config::loadProductConfiguration(record, configtest::Labels().lookup());
        EXPECT_EQ(record.source, ConfigSource::Xml);
        EXPECT_EQ(record.Md5, "m");
    }
    EXPECT_EQ(readLines(blocker), std::vector<std::string>{"a file where a folder should be"});
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The default client and folder: the real statistics client refuses a zero
// site id without sending, and the trace lands in $TMPDIR.
TEST_F(TraceFile, DefaultRecordTracesIntoTheTemporaryFolder) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    {
        CConfigure record(135, 1033, 0);
        // The call returns 1 although the query's own result is -1, so the null serverAnswer is
        // the sign of failure.
        EXPECT_EQ(record.GetDownloaderInfo(), 1);
        EXPECT_EQ(record.serverAnswer, nullptr);
    }
    // An unset variable is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (saved != nullptr) {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    const auto lines = readLines(trace);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with(" GetDownloaderInfo return -1")) << lines[1];
}

}  // namespace
