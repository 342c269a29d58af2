/*
 * Drives the reporter with a fake client and checks which events reach it, in what order and with
 * what fields, and when the client is released. Queued events are sent by the reporter's own
 * thread, so a test waits for the expected number of hits before it compares them. Holding the
 * client's identity or send call stops that thread at a known point, which makes the races
 * repeatable. The reporter also sends a launch event of its own, and hit counts have to include
 * it.
 */
#include "report/usage_reporter.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_web_log.h"

namespace {
using namespace std::chrono_literals;

CUsageReporter::Options testOptions(std::chrono::milliseconds shutdownWait = 5s) {
    CUsageReporter::Options options;
    // These four values come out in the dimensions as cd1, cd7, cd6 and cd5, in that order.
    options.facts = {"1.0.0.1", "Debian GNU/Linux 12 (bookworm) 64bit", "English", "United States"};
    options.trackingId = "UA-10000000-1";
    options.shutdownWait = shutdownWait;
    return options;
}

// The reporter owns the client; the test keeps a plain pointer to steer it.
struct Fixture {
    // Copies the client's shared flag and counter at once, so that both can still be read after
    // the client is gone.
    Fixture() : client(new FakeWebLog), destroyed(client->destroyed), sends(client->sendCount) {}
    // Call this once per fixture: it hands the plain pointer to a new shared_ptr, and a second
    // call would create a second owner that deletes the same client again.
    std::unique_ptr<CUsageReporter> start(std::chrono::milliseconds shutdownWait = 5s) {
        return std::make_unique<CUsageReporter>(std::shared_ptr<IWebLog>(client),
                                                testOptions(shutdownWait));
    }
    // Valid only until the reporter, or its sending thread, lets go of the client.
    FakeWebLog* client;
    std::shared_ptr<std::atomic<bool>> destroyed;
    std::shared_ptr<std::atomic<int>> sends;
};

// Polls for up to 2000 times 10 ms, about 20 seconds, and returns the flag as last seen.
bool waitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 2000 && !flag; ++i) std::this_thread::sleep_for(10ms);
    return flag;
}

TEST(UsageReporter, EventsReportedDuringTheIdentityStepAreSentBeforeTheLaunchEvent) {
    Fixture f;
    // Held before the reporter starts, since its thread may ask for the identity at once.
    f.client->holdIdentity(true);
    auto reporter = f.start();
    reporter->Report("CrashRate", "Start", "");
    f.client->holdIdentity(false);
    ASSERT_TRUE(f.client->waitForHits(2));
    const auto hits = f.client->hits();
    EXPECT_EQ(hits[0].category + "/" + hits[0].action, "CrashRate/Start");
    EXPECT_EQ(hits[1].category + "/" + hits[1].action, "DownloaderInfo00/launchDownloader001");
    EXPECT_EQ(hits[1].label, "");
    EXPECT_EQ(hits[0].trackingId, "UA-10000000-1");
    EXPECT_EQ(hits[0].appName, "Downloader");
    EXPECT_EQ(hits[0].appVersion, "1.0.0.1");
}

TEST(UsageReporter, HitsCarryTheProductFactsOnceSet) {
    Fixture f;
    auto reporter = f.start();
    const std::string before =
        "&cd1=1.0.0.1&cd2=SEO&cd3=0&cd4=&cd5=United+States&cd6=English"
        "&cd7=Debian+GNU%2FLinux+12+%28bookworm%29+64bit";
    // Before any product is set, cd3 is 0 and cd4 is empty. The values are form-encoded: a space
    // becomes +, a slash %2F.
    EXPECT_EQ(reporter->BuildCustomDimensions(), before);
    ASSERT_TRUE(f.client->waitForHits(1));
    EXPECT_EQ(f.client->hits()[0].dimensions, before);

    reporter->SetProductInfo(124, "Quornhaven Oskra", "https://dl.example/QH_Oskra_Setup.exe");
    EXPECT_EQ(reporter->Report("CrashRate", "Close", "", true), 0);
    // The launch event has already arrived and an immediate report returns after its send, so the
    // last hit is this one and needs no wait.
    EXPECT_EQ(f.client->hits().back().dimensions,
              "&cd1=1.0.0.1&cd2=SEO&cd3=oskra&cd4=Quornhaven+Oskra&cd5=United+States&cd6=English"
              "&cd7=Debian+GNU%2FLinux+12+%28bookworm%29+64bit");

    reporter->SetProductInfo(106, "A&B=C", "https://dl.example/oskra_BING.exe");
    // Unescaped, the & and = in the product name would read as the start of further fields.
    EXPECT_NE(reporter->BuildCustomDimensions().find("&cd2=PPC&cd3=Bing&cd4=A%26B%3DC&"),
              std::string::npos);
}

TEST(UsageReporter, LocaleNameSplitsAtTheFirstUnderscore) {
    // Without an underscore both parts become "Unknown". A lone "_" does have one, so it gives two
    // empty parts instead.
    struct Case {
        const char* name;
        const char* language;
        const char* country;
    } cases[] = {
        {"English_United States", "English", "United States"},
        {"Macedonian (FYROM)_Macedonian (FYROM)", "Macedonian (FYROM)", "Macedonian (FYROM)"},
        {"0x0417_0x0417", "0x0417", "0x0417"},
        {"Neutral", "Unknown", "Unknown"},
        {"", "Unknown", "Unknown"},
        {"_", "", ""},
    };
    for (const auto& c : cases) {
        std::string language, country;
        report::splitLocaleName(c.name, language, country);
        EXPECT_EQ(language, c.language) << c.name;
        EXPECT_EQ(country, c.country) << c.name;
    }
}

TEST(UsageReporter, SendNowReturnsTheClientsResult) {
    Fixture f;
    auto reporter = f.start();
    ASSERT_TRUE(f.client->waitForHits(1));  // the launch event
    f.client->setResult(-3);
    EXPECT_EQ(reporter->Report("CrashRate", "Close", "", true), -3);
    EXPECT_EQ(f.client->hits().back().action, "Close");
}

TEST(UsageReporter, WithoutAClientNothingIsSent) {
    CUsageReporter reporter(nullptr, testOptions());
    // An immediate report returns the outcome of its send, here -1 for want of a client. A queued
    // one returns 0, which says nothing about delivery.
    EXPECT_EQ(reporter.Report("CrashRate", "Close", "", true), -1);
    EXPECT_EQ(reporter.Report("CrashRate", "Start", ""), 0);
    reporter.Shutdown();
}

TEST(UsageReporter, TwoThreadsReportingAtOnceLoseNothingAndKeepTheirOrder) {
    Fixture f;
    auto reporter = f.start();
    constexpr int kEach = 200;
    const auto reportMany = [&](const std::string& category) {
        for (int i = 0; i < kEach; ++i) reporter->Report(category, std::to_string(i), "");
    };
    std::thread a(reportMany, "A"), b(reportMany, "B");
    a.join();
    b.join();
    // 2 * 200 reported events and the launch event make 401 hits.
    ASSERT_TRUE(f.client->waitForHits(2 * kEach + 1));
    int nextA = 0, nextB = 0;
    for (const auto& hit : f.client->hits()) {
        int& next = hit.category == "A" ? nextA : nextB;
        // Skips the launch event before next++ runs; next refers to nextB for it, and counting it
        // would upset B's sequence.
        if (hit.category != "A" && hit.category != "B") continue;
        // Order is required within each thread only; A and B may interleave freely.
        EXPECT_EQ(hit.action, std::to_string(next++));
    }
    EXPECT_EQ(nextA, kEach);
    EXPECT_EQ(nextB, kEach);
}

TEST(UsageReporter, AStuckCollectorNeitherBlocksCallersNorOverlapsSends) {
    Fixture f;
    // Held before the start, so that the launch event is the send that gets stuck.
    f.client->holdSends(true);
    auto reporter = f.start();
    ASSERT_TRUE(f.client->waitForHits(1));  // the sender is now stuck on the launch event
    for (int i = 0; i < 50; ++i) EXPECT_EQ(reporter->Report("Download", "1.Launch", ""), 0);
    // Runs in a thread of its own, because the immediate report blocks until the held send is
    // over.
    std::thread closing([&] { reporter->Report("CrashRate", "Close", "", true); });
    // While the sender's send is held, the immediate send must wait for it.
    EXPECT_FALSE(f.client->waitForHits(2, 300ms));
    f.client->holdSends(false);
    closing.join();
    // The launch event, 50 queued ones and the immediate one make 52.
    ASSERT_TRUE(f.client->waitForHits(52));
    EXPECT_EQ(f.client->maxConcurrentSends(), 1);
}

TEST(UsageReporter, ShutdownDiscardsQueuedEventsAndNeverFreesTheClientUnderASend) {
    Fixture f;
    f.client->holdSends(true);
    // The short wait lets Shutdown return while the send is still held; the default of 5 seconds
    // would only delay the test.
    auto reporter = f.start(50ms);
    ASSERT_TRUE(f.client->waitForHits(1));
    reporter->Report("Download", "2.DownStart", "");
    reporter->Shutdown();  // gives up waiting for the stuck send
    // The sending thread is still inside SendEvent, so the client has to outlive both Shutdown and
    // the reporter itself.
    EXPECT_FALSE(f.destroyed->load());
    reporter->Report("Download", "3.CDNStatus", "");
    reporter.reset();
    EXPECT_FALSE(f.destroyed->load());

    f.client->holdSends(false);  // the send ends; its thread releases the client
    EXPECT_TRUE(waitUntil(*f.destroyed));
    EXPECT_EQ(f.sends->load(), 1);  // neither queued event left
}

TEST(UsageReporter, ShutdownWithAnIdleSenderJoinsAndReleasesTheClient) {
    Fixture f;
    auto reporter = f.start();
    ASSERT_TRUE(f.client->waitForHits(1));
    // Here no Shutdown call comes first, and the flag is read without waiting: the destructor must
    // itself have ended the thread and released the client by the time reset returns.
    reporter.reset();
    EXPECT_TRUE(f.destroyed->load());
}

}  // namespace
