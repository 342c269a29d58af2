/*
 * Checks the record the demo server keeps of its requests, both in memory through requests() and
 * as one JSON object per line in a file. Requests go out one after another, and the record is then
 * compared with what was sent. Targets and bodies must be kept undecoded, and the lines must parse
 * again even when a body holds control characters or broken UTF-8. A request refused before it
 * reaches a handler is expected in the list as well.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "demo_test_support.h"
#include "json_reader.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

using Members = std::map<std::string, std::string>;

demo::Options recordingTo(const std::filesystem::path& file) {
    demo::Options options;
    options.requestsFile = file;
    return options;
}

TEST(DemoRecording, EveryRequestIsKeptInOrderAsReceived) {
    testsupport::TempDir dir;
    demo::DemoServices services(recordingTo(dir / "requests.jsonl"));
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    // %26 is an encoded ampersand and %zz is no valid escape; both must be recorded as they stand.
    // The assertions here only ask that some answer came, so the 404 for "/missing" passes too.
    ASSERT_TRUE(client.Get("/AddUserLog?USER_ID=1001&NAME=a%26b&X=%zz"));
    ASSERT_TRUE(client.Post("/api/exception/send", "code=5&text=a%26b",
                            "application/x-www-form-urlencoded"));
    ASSERT_TRUE(client.Get("/missing?q=1", {{"Range", "bytes=0-99"}}));
    ASSERT_TRUE(client.Head("/QueryUser"));

    const std::vector<Members> expected = {
        {{"method", "GET"}, {"target", "/AddUserLog?USER_ID=1001&NAME=a%26b&X=%zz"}, {"body", ""}},
        {{"method", "POST"}, {"target", "/api/exception/send"}, {"body", "code=5&text=a%26b"}},
        {{"method", "GET"}, {"target", "/missing?q=1"}, {"body", ""}, {"range", "bytes=0-99"}},
        {{"method", "HEAD"}, {"target", "/QueryUser"}, {"body", ""}},
    };
    const auto recorded = services.requests();
    ASSERT_EQ(recorded.size(), expected.size());
    const auto lines = demotest::fileLines(dir / "requests.jsonl");
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorded[i].method, expected[i].at("method"));
        EXPECT_EQ(recorded[i].target, expected[i].at("target"));
        EXPECT_EQ(recorded[i].body, expected[i].at("body"));
        // Without a Range header the list holds an empty string, while the line in the file has no
        // "range" member at all.
        EXPECT_EQ(recorded[i].range,
                  expected[i].contains("range") ? expected[i].at("range") : std::string());
        // Compares the whole object, so a missing member fails as surely as an additional one.
        EXPECT_EQ(demotest::readStringObject(lines[i]), expected[i]) << lines[i];
    }

    services.clearRequests();
    EXPECT_TRUE(services.requests().empty());
    ASSERT_TRUE(client.Get("/QueryUser"));
    ASSERT_EQ(services.requests().size(), 1u);
    // Four earlier lines plus the new one make five, although the list now holds a single request.
    EXPECT_EQ(demotest::fileLines(dir / "requests.jsonl").size(), expected.size() + 1)
        << "clearing forgets the list, not the file";
}

TEST(DemoRecording, LinesStayValidJsonWhateverTheBytes) {
    testsupport::TempDir dir;
    const auto file = dir / "requests.jsonl";
    demo::DemoServices services(recordingTo(file));
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    // Valid UTF-8 comes back unchanged. Each invalid byte becomes the code point of the same
    // value: FF turns into U+00FF, which is C3 BF in UTF-8. The encoded surrogate ED A0 80 counts
    // as three invalid bytes and comes back as C3 AD, C2 A0, C2 80. The row with a zero byte gives
    // its length, 3 + 1 + 3 = 7, because a bare literal would end at the zero.
    struct Case {
        std::string sent;
        std::string readBack;  // invalid bytes come back as the code points U+0080..U+00FF
    } cases[] = {
        {"say \"hi\"", "say \"hi\""},
        {"back\\slash/", "back\\slash/"},
        {"line\nbreak\r\ttab\x01\x1f\x7f", "line\nbreak\r\ttab\x01\x1f\x7f"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bad\xFF\xFE", "bad\xC3\xBF\xC3\xBE"},
        {"cut\xC3", "cut\xC3\x83"},
        {"surrogate\xED\xA0\x80", "surrogate\xC3\xAD\xC2\xA0\xC2\x80"},
        {"overlong\xC0\xAF", "overlong\xC3\x80\xC2\xAF"},
        {std::string("nul\0end", 7), std::string("nul\0end", 7)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(client.Post("/ReportLog", c.sent, "application/octet-stream"));
    }
    // A quote and a backslash can arrive in the target too.
    const std::string oddTarget = "/QueryUser?NAME=\"x\\y\"";
    ASSERT_TRUE(client.Get(oddTarget));

    // Checked on the raw text because getline in fileLines returns the last line alike with or
    // without its newline.
    ASSERT_TRUE(testsupport::fileText(file).ends_with('\n'));
    const auto lines = demotest::fileLines(file);
    // Nine bodies and the odd target make ten lines. An unescaped newline in a body would split
    // its line and raise the count.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto members = demotest::readStringObject(lines[i]);
        ASSERT_TRUE(members) << lines[i];
        EXPECT_EQ(members->at("body"), cases[i].readBack) << lines[i];
    }
    const auto last = demotest::readStringObject(lines.back());
    ASSERT_TRUE(last) << lines.back();
    EXPECT_EQ(last->at("target"), oddTarget);
}

TEST(DemoRecording, RequestsRejectedBeforeAnyHandlerAreRecordedToo) {
    // Default options name no requests file, so only the list in memory is checked.
    demo::DemoServices services({});
    ASSERT_TRUE(services.start());
    // The range cannot be parsed, which gives 416 on a path that otherwise answers 200.
    auto result = demotest::clientFor(services).Get("/QueryUser", {{"Range", "bytes=x-y"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 416);
    // Such requests are recorded just after their answer, so wait a bounded while.
    for (int i = 0; i < 2000 && services.requests().empty(); ++i) {
        // 2000 naps of 5 ms bound the wait to about ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto recorded = services.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].target, "/QueryUser");
}

}  // namespace
