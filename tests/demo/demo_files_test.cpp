/*
 * Checks how the demo server hands out files from a folder: byte ranges, large bodies, paths that
 * lead out of the folder, and rate-limited bodies stalled midway. Files are written below a
 * temporary directory, and its "files" subfolder is passed as filesDir before the services start.
 * Contents come from patterned(), so a body sent from the wrong offset does not compare equal. The
 * last test changes the fail mode from a second thread while the client is still receiving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "demo_test_support.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each byte depends on its position. The term i * 7 alone would repeat every 256 bytes; adding i /
// 251 shifts the pattern, so byte 0 is 0 while byte 256 is (1792 + 1) & 0xFF = 1. A block that is
// repeated or sent from the wrong place therefore shows up.
std::string patterned(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Package files in "files", and a secret next to that folder that must stay unreachable.
struct ServedFolder {
    ServedFolder() {
        dir.write("secret.txt", "secret");
        dir.write("files/package.bin", content);
        dir.write("files/sub/nested.txt", "nested");
        // The first link stays inside the served folder and must work; the next two lead out of it
        // and must not. They come after the writes because the folder that holds them has to exist
        // first.
        fs::create_directory_symlink(dir / "files/sub", dir / "files/inside-link");
        fs::create_symlink(dir / "secret.txt", dir / "files/outside-link");
        fs::create_directory_symlink(dir.path(), dir / "files/outside-dir");
    }
    demo::Options options() const {
        demo::Options options;
        options.filesDir = dir / "files";
        return options;
    }

    // Both members are initialised before the constructor body runs, so it can already write into
    // the directory and use the content.
    testsupport::TempDir dir;
    const std::string content = patterned(1000);
};

TEST(DemoFiles, RangesSelectTheAskedBytes) {
    ServedFolder folder;
    demo::DemoServices services(folder.options());
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    struct Case {
        std::string range;  // "" sends no Range header
        int status;
        std::string contentRange;
        // The expected body is content.substr(first, length). "bytes=600-" runs to the last byte,
        // 999, so 400 bytes; "bytes=-10" asks for the last ten, from 990; an end beyond the file
        // is clipped to 999. A start at or past 1000, and a request for two ranges, give 416 with
        // an empty body.
        size_t first;
        size_t length;
    } cases[] = {
        {"", 200, "", 0, 1000},
        {"bytes=0-0", 206, "bytes 0-0/1000", 0, 1},
        {"bytes=100-299", 206, "bytes 100-299/1000", 100, 200},
        {"bytes=600-", 206, "bytes 600-999/1000", 600, 400},
        {"bytes=999-999", 206, "bytes 999-999/1000", 999, 1},
        {"bytes=-10", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=4000-5000", 416, "bytes */1000", 0, 0},
        {"bytes=0-1,5-6", 416, "bytes */1000", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        httplib::Headers headers;
        if (!c.range.empty()) headers.emplace("Range", c.range);
        auto result = client.Get("/package.bin", headers);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
        // Expected on the 416 answers as well, not only on those that carry file bytes.
        EXPECT_EQ(result->get_header_value("Accept-Ranges"), "bytes");
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.length));
        // Comparing inside EXPECT_TRUE keeps a failure from printing a kilobyte of binary data.
        EXPECT_TRUE(result->body == folder.content.substr(c.first, c.length));
    }

    // HEAD announces the length that a GET with the same headers would send: 1000 for the whole
    // file, 199 - 100 + 1 = 100 for the range.
    const std::pair<httplib::Headers, std::string> heads[] = {
        {{}, "1000"},
        {{{"Range", "bytes=100-199"}}, "100"},
    };
    for (const auto& [headers, length] : heads) {
        auto result = client.Head("/package.bin", headers);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->get_header_value("Content-Length"), length);
        EXPECT_EQ(result->get_header_value("Accept-Ranges"), "bytes");
        EXPECT_TRUE(result->body.empty());
    }
}

TEST(DemoFiles, LargeFilesArriveWhole) {
    testsupport::TempDir dir;
    // 3145735 bytes, an odd number, so no even piece size divides it and the last piece is a
    // partial one.
    const std::string content = patterned(3 * 1024 * 1024 + 7);
    dir.write("files/big.bin", content);
    demo::Options options;
    options.filesDir = dir / "files";
    demo::DemoServices services(options);
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    auto whole = client.Get("/big.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_TRUE(whole->body == content);

    // Combines an offset with a long body: 3145735 - 262000 = 2883735 bytes must follow.
    auto tail = client.Get("/big.bin", {{"Range", "bytes=262000-"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->status, 206);
    EXPECT_TRUE(tail->body == content.substr(262000));
}

TEST(DemoFiles, OnlyRegularFilesInsideTheFolderAreServed) {
    ServedFolder folder;
    demo::DemoServices services(folder.options());
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    // The targets reach the server as written because clientFor turns URL encoding off. %2e is a
    // dot and %2f a slash, so "/sub/..%2f..%2fsecret.txt" names the same path as
    // "/sub/../../secret.txt" once decoded. Dots that stay inside the folder are fine, while a
    // directory or a missing file gives 404 like a path outside.
    const std::pair<std::string, int> cases[] = {
        {"/sub/nested.txt", 200},
        {"/inside-link/nested.txt", 200},
        {"/sub/./nested.txt", 200},
        {"/../secret.txt", 404},
        {"/sub/../../secret.txt", 404},
        {"/%2e%2e/secret.txt", 404},
        {"/%2E%2E%2Fsecret.txt", 404},
        {"/sub/..%2f..%2fsecret.txt", 404},
        {"//secret.txt", 404},
        {"/outside-link", 404},
        {"/outside-dir/secret.txt", 404},
        {"/sub", 404},
        {"/", 404},
        {"/missing.bin", 404},
    };
    for (const auto& [target, status] : cases) {
        auto result = client.Get(target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(result->status, status) << target;
        EXPECT_NE(result->body, "secret") << target;
    }

    // Default options name no folder, and a file request then gets a plain 404.
    demo::DemoServices withoutFolder({});
    ASSERT_TRUE(withoutFolder.start());
    auto result = demotest::clientFor(withoutFolder).Get("/package.bin");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
}

}  // namespace

// A paced body still arrives whole and in order, and either stall pauses a
// body already on its way until the services answer again; with only the
// files stalled, everything else still answers meanwhile.
TEST(DemoFiles, PacedBodiesPauseWhileStalled) {
    for (const auto mode : {demo::FailMode::Stall, demo::FailMode::StallFiles}) {
        SCOPED_TRACE(static_cast<int>(mode));
        testsupport::TempDir dir;
        const std::string content = patterned(400 * 1024);
        dir.write("files/paced.bin", content);
        demo::Options options;
        options.filesDir = dir / "files";
        // At 1 MiB per second the 400 KiB body needs about 0.4 s, less than the 0.6 s pause below.
        // Without that margin a body that ignored the stall could still be incomplete at the
        // check, and the test would prove nothing.
        options.rateBytesPerSecond = 1024 * 1024;  // pieces of about 100 KiB
        demo::DemoServices services(options);
        ASSERT_TRUE(services.start());
        auto client = demotest::clientFor(services);

        std::string received;
        // Atomic because the releaser thread reads it while the receiver writes it. The two plain
        // variables below are written only by the releaser and read after it has been joined.
        std::atomic<size_t> receivedCount{0};
        size_t receivedWhenReleased = 0;
        bool othersAnswered = false;
        // Declared after the variables its thread uses: a jthread joins in its destructor, so they
        // outlive the thread on every way out.
        std::jthread releaser;
        auto result = client.Get("/paced.bin", [&](const char* data, size_t length) {
            received.append(data, length);
            receivedCount = received.size();
            // A started jthread stays joinable until it is joined, even once its function has
            // returned, so the stall is set only once, at the first piece that brings the total to
            // 50 KiB.
            if (!releaser.joinable() && received.size() >= 50 * 1024) {
                services.setFailMode(mode);
                releaser = std::jthread([&] {
                    // Under Stall this request would be held too, and the thread would wait on it
                    // before reaching the release below.
                    if (mode == demo::FailMode::StallFiles) {
                        auto other = demotest::clientFor(services).Get("/QueryUser");
                        othersAnswered = other && other->status == 200;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(600));
                    // Taken before the release, so that bytes sent after the pause are not
                    // counted.
                    receivedWhenReleased = receivedCount;
                    services.setFailMode(demo::FailMode::None);
                });
            }
            return true;
        });
        if (releaser.joinable()) releaser.join();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_TRUE(received == content);
        // Unpaused, the rest would have come within the stall; paused, at most
        // the pieces already on their way did.
        EXPECT_LT(receivedWhenReleased, content.size());
        EXPECT_EQ(othersAnswered, mode == demo::FailMode::StallFiles);
    }
}
