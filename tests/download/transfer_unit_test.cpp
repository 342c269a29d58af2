#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "download/download_task.h"
#include "download/libcurl_tool.h"
#include "support/log_lines.h"

namespace {

TEST(FigureError, LogsOneFixedTextPerCode) {
    const std::vector<std::pair<int, std::string>> cases{
        {1, " ProtoControl Unsupport!"}, {4, " libcurl InitFailed，Please Try again!"},
        {6, " cannt resovlve server!"},  {7, " Curl Connect Server Error"},
        {8, " FTP服务器非法回复"},       {14, " Curl unknow error!"},
        {23, " 接收数据错误"},           {28, " Curl Time out"},
        {33, " 请求的数据范围错误"},     {35, " Curl Else Error: 35"},
        {47, " Curl Else Error: 47"},
    };
    for (const auto& [code, text] : cases) {
        testsupport::LogLines log;
        CLibcurlTool::figureError(static_cast<CURLcode>(code));
        EXPECT_THAT(log.lines(), testing::ElementsAre(text)) << code;
    }
}

TEST(RangeAnswer, IsAcceptedOnlyWhenItStartsAtTheRequestedByte) {
    struct Case {
        long status;
        const char* contentRange;
        std::int64_t first;
        bool accepted;
    };
    const Case cases[]{
        {206, "bytes 100-199/1000", 100, true},
        {206, "bytes 1048576-2621439/2621440", 1048576, true},
        {206, "Bytes 100-199/1000", 100, true},
        {206, "bytes 0-99/1000", 100, false},
        {206, "bytes 1000-1099/5000", 100, false},
        {206, "bytes 100/1000", 100, false},
        {206, "bytes */1000", 100, false},
        {206, "", 100, false},
        {206, "items 100-199/1000", 100, false},
        {200, "", 0, true},
        {200, "", 100, false},
        {416, "bytes */1000", 100, false},
        {500, "", 0, false},
        {404, "", 0, false},
        {302, "", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangeAnswerAccepted(c.status, c.contentRange, c.first), c.accepted)
            << c.status << " " << c.contentRange << " for " << c.first;
    }
}

// One segment of a scratch file, filled with '.' so untouched bytes show.
struct SegmentFixture {
    std::FILE* file = std::tmpfile();
    DownloadTask task;
    SegmentSink sink{file, &task};
    RangedRequest request;

    SegmentFixture(std::int64_t start, std::int64_t end, std::int64_t fileSize) {
        const std::string dots(static_cast<std::size_t>(fileSize), '.');
        std::fwrite(dots.data(), 1, dots.size(), file);
        std::fflush(file);  // blocks are written to the descriptor, past the stream
        task.TaskId = 2;
        task.StartPos = start;
        task.EndPos = end;
        task.DownloadedPos = start;
        request.sink = &sink;
        request.firstByte = start;
        request.nextPos = start;
    }
    ~SegmentFixture() { std::fclose(file); }

    void headers(std::initializer_list<std::string> lines) {
        for (std::string line : lines) {
            line += "\r\n";
            ASSERT_EQ(rangedHeaderFunc(line.data(), 1, line.size(), &request), line.size());
        }
    }
    std::size_t deliver(std::string block) {
        return downloadFunc(block.data(), 1, block.size(), &request);
    }
    std::string contents() {
        std::fflush(file);
        std::rewind(file);
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), file));
        return text;
    }
};

TEST(DownloadFunc, WritesBlocksAtTheNextPositionAndCutsTheOneCrossingEndPos) {
    SegmentFixture f(10, 19, 30);
    f.headers({"HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-19/30"});
    testsupport::LogLines log;
    EXPECT_EQ(f.deliver("abcd"), 4u);
    EXPECT_EQ(f.task.DownloadedPos, 14);
    EXPECT_EQ(f.deliver("efghijklmn"), 6u);  // libcurl then ends with 23
    EXPECT_EQ(f.task.DownloadedPos, 19);
    EXPECT_EQ(f.contents(), "..........abcdefghij..........");
    EXPECT_THAT(log.lines(),
                testing::ElementsAre(" Thread: 2 Write Error. Task id：2 Download to:19 "
                                     "Receive:10 Write:6 Task EndPos:19"));
}

TEST(DownloadFunc, LastSegmentEndsOnEndPosWithoutCutting) {
    // The last segment's EndPos is the content length, one past the last byte.
    SegmentFixture f(10, 20, 20);
    f.task.LastSegment = true;
    f.headers({"HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-19/20"});
    EXPECT_EQ(f.deliver("0123456789"), 10u);
    EXPECT_EQ(f.task.DownloadedPos, 20);
    EXPECT_EQ(f.contents(), "..........0123456789");
}

// A middle segment whose transfer stops right before its last byte must not
// look complete: the byte would be left out of the file for good.
TEST(DownloadFunc, AMiddleSegmentIsCompleteOnlyOnceItsLastByteArrived) {
    SegmentFixture f(10, 19, 30);
    f.headers({"HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-19/30"});
    EXPECT_EQ(f.deliver("abcdefghi"), 9u);  // bytes 10..18
    EXPECT_EQ(f.task.DownloadedPos, 18);    // one short, so byte 19 is fetched again
    EXPECT_EQ(f.deliver("j"), 1u);          // the same transfer goes on at byte 19
    EXPECT_EQ(f.task.DownloadedPos, 19);
    EXPECT_EQ(f.contents(), "..........abcdefghij..........");
}

struct Answer {
    const char* name;
    std::int64_t first;
    std::vector<std::string> headers;
    bool written;
};

class RangedAnswers : public testing::TestWithParam<Answer> {};

TEST_P(RangedAnswers, OnlyTheFinalMatchingAnswerReachesTheFile) {
    const Answer& a = GetParam();
    SegmentFixture f(a.first, a.first + 3, 8);
    for (const auto& line : a.headers) f.headers({line});
    testsupport::LogLines log;
    const std::size_t taken = f.deliver("WXYZ");
    std::string expected(8, '.');
    if (a.written) expected.replace(static_cast<std::size_t>(a.first), 4, "WXYZ");
    EXPECT_EQ(taken, a.written ? 4u : 0u);
    EXPECT_EQ(f.contents(), expected);
    EXPECT_EQ(f.task.DownloadedPos, a.written ? a.first + 3 : a.first);
    EXPECT_EQ(log.has(" Range refused: "), !a.written);
    // Once refused, later blocks of the same answer are refused too.
    if (!a.written) {
        EXPECT_EQ(f.deliver("more"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RangedAnswers,
    testing::Values(
        Answer{
            "partial_at_start", 4, {"HTTP/1.1 206 Partial", "content-range:  bytes 4-7/8"}, true},
        Answer{"whole_file_for_zero", 0, {"HTTP/1.1 200 OK", "Content-Length: 8"}, true},
        Answer{"whole_file_for_later_start", 4, {"HTTP/1.1 200 OK"}, false},
        Answer{
            "partial_elsewhere", 4, {"HTTP/1.1 206 Partial", "Content-Range: bytes 0-3/8"}, false},
        Answer{"server_error", 0, {"HTTP/1.1 500 Internal Server Error"}, false},
        Answer{"not_found", 0, {"HTTP/2 404"}, false},
        Answer{"after_redirect",
               4,
               {"HTTP/1.1 302 Found", "Content-Range: bytes 4-7/8", "Location: /b",
                "HTTP/1.1 206 Partial", "Content-Range: bytes 4-7/8"},
               true},
        Answer{"redirect_range_not_inherited",
               4,
               {"HTTP/1.1 302 Found", "Content-Range: bytes 4-7/8", "HTTP/1.1 200 OK"},
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The task's validators name the package the list was made for; an answer
// from another one is not written, whatever its range.
TEST(DownloadFunc, AnAnswerOfAnotherPackageIsNeverWritten) {
    const std::string newer = "Last-Modified: Wed, 16 Dec 2026 10:00:00 GMT";
    const struct {
        const char* name;
        std::int64_t first;
        std::vector<std::string> headers;
        bool singleStream;
        bool written;
        bool another;
    } cases[] = {
        {"whole_new_file_for_zero", 0, {"HTTP/1.1 200 OK", "ETag: \"new\""}, false, false, true},
        {"range_of_the_new_file",
         4,
         {"HTTP/1.1 206 Partial", "Content-Range: bytes 4-7/8", "ETag: \"new\""},
         false,
         false,
         true},
        {"newer_date", 4, {"HTTP/2 206", "content-range: bytes 4-7/8", newer}, false, false, true},
        {"same_package",
         4,
         {"HTTP/2 206", "content-range: bytes 4-7/8", "etag: \"old\""},
         false,
         true,
         false},
        {"redirect_with_its_own_etag",
         4,
         {"HTTP/1.1 302 Found", "ETag: \"new\"", "HTTP/1.1 206 Partial",
          "Content-Range: bytes 4-7/8", "ETag: \"old\""},
         false,
         true,
         false},
        {"error_page_with_its_own_etag",
         0,
         {"HTTP/1.1 503 Busy", "ETag: \"page\""},
         false,
         false,
         false},
        {"whole_file_stream", 0, {"HTTP/1.1 200 OK", "ETag: \"new\""}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentFixture f(c.first, c.first + 3, 8);
        f.task.Validators = {"\"old\"", "Tue, 15 Dec 2026 10:00:00 GMT"};
        f.task.SingleStream = c.singleStream;
        for (const auto& line : c.headers) f.headers({line});
        EXPECT_EQ(f.deliver("WXYZ"), c.written ? 4u : 0u);
        EXPECT_EQ(f.request.anotherPackage, c.another);
        std::string expected(8, '.');
        if (c.written) expected.replace(static_cast<std::size_t>(c.first), 4, "WXYZ");
        EXPECT_EQ(f.contents(), expected);
    }
}

TEST(DownloadFunc, AFailedWriteKeepsThePositionOfTheLastWrittenByte) {
    std::FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    DownloadTask task;
    task.EndPos = 100;
    SegmentSink sink{readOnly, &task};
    RangedRequest request;
    request.sink = &sink;
    request.status = 200;
    testsupport::LogLines log;
    std::string block = "data";
    EXPECT_EQ(downloadFunc(block.data(), 1, block.size(), &request), 0u);
    EXPECT_EQ(task.DownloadedPos, 0);
    EXPECT_TRUE(log.has(" Write Error. Task id："));
    std::fclose(readOnly);
}

}  // namespace
