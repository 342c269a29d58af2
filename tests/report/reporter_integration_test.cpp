// The process-wide reporter with the real statistics library, against the
// demo services: what reaches the collector.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "demo/demo_services.h"
#include "report/usage_reporter.h"
#include "support/temp_dir.h"

namespace {
using namespace std::chrono_literals;

// The library reads its settings from the environment on first use, so the
// services must be up and the variables set before any test runs.
class DemoEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(services.start());
        const std::string origin = services.origin();
        setenv("QH_USERLOG_ORIGIN", origin.c_str(), 1);
        setenv("QH_WEBSITE_ORIGIN", origin.c_str(), 1);
        setenv("QH_GEO_URL", (origin + "/geo.csv").c_str(), 1);
        setenv("QH_COLLECT_URL", (origin + "/collect").c_str(), 1);
        setenv("QH_TRACKING_ID", "UA-42424242-4", 1);
        setenv("QH_REGISTRY_DIR", registry.path().c_str(), 1);
        setenv("XDG_STATE_HOME", registry.path().c_str(), 1);  // the cookie file
    }
    void TearDown() override {
        CUsageReporter::Instance().Shutdown();
        services.stop();
    }

    demo::DemoServices services{demo::Options{}};
    testsupport::TempDir registry;
};

DemoEnvironment* const g_demo =
    static_cast<DemoEnvironment*>(::testing::AddGlobalTestEnvironment(new DemoEnvironment));

std::vector<demo::RecordedRequest> collectorHits() {
    std::vector<demo::RecordedRequest> hits;
    for (auto& request : g_demo->services.requests()) {
        if (request.target == "/collect") hits.push_back(std::move(request));
    }
    return hits;
}

// Waits (bounded) until the collector has seen count hits.
bool waitForHits(std::size_t count) {
    for (int i = 0; i < 500 && collectorHits().size() < count; ++i)
        std::this_thread::sleep_for(20ms);
    return collectorHits().size() >= count;
}

TEST(ReporterWithStatisticsLibrary, QueuedAndImmediateEventsReachTheCollector) {
    auto& reporter = CUsageReporter::Instance();
    reporter.SetProductInfo(124, "Quornhaven Oskra", "https://dl.example/oskra_setup.exe");
    reporter.Report("CrashRate", "Start", "");
    EXPECT_EQ(reporter.Report("PC", "SysScreenResolution", "1920*1080", true), 0);
    ASSERT_TRUE(waitForHits(3));

    bool sawStart = false, sawLaunch = false, sawResolution = false;
    for (const auto& hit : collectorHits()) {
        EXPECT_EQ(hit.method, "POST");
        EXPECT_EQ(hit.body.rfind("v=1&tid=UA-42424242-4&cid=", 0), 0u) << hit.body;
        EXPECT_NE(hit.body.find("&an=Downloader&av="), std::string::npos) << hit.body;
        EXPECT_NE(hit.body.find("&cd2=SEO&cd3=oskra&cd4=Quornhaven+Oskra&cd5="), std::string::npos)
            << hit.body;
        sawStart |= hit.body.find("&t=event&ec=CrashRate&ea=Start&el=&an=") != std::string::npos;
        sawLaunch |=
            hit.body.find("&ec=DownloaderInfo00&ea=launchDownloader001&el=&") != std::string::npos;
        sawResolution |=
            hit.body.find("&ec=PC&ea=SysScreenResolution&el=1920%2A1080&") != std::string::npos;
    }
    EXPECT_TRUE(sawStart);
    EXPECT_TRUE(sawLaunch);
    EXPECT_TRUE(sawResolution);
}

TEST(ReporterWithStatisticsLibrary, TheIdentityStepRegistersTheUserOnce) {
    CUsageReporter::Instance();
    ASSERT_TRUE(waitForHits(1));  // the sender is past its identity step
    int discovery = 0, geolocation = 0;
    for (const auto& request : g_demo->services.requests()) {
        discovery += request.target == "/downloads/service/softwarelog.txt";
        geolocation += request.target == "/geo.csv";
    }
    EXPECT_EQ(discovery, 1);
    EXPECT_EQ(geolocation, 1);  // a new user's public address
}

}  // namespace
