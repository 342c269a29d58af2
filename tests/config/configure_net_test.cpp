// The loading order with the real statistics client against the demo
// services: what the configuration service receives and what the record
// makes of it.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "config_test_support.h"
#include "demo/demo_services.h"
#include "support/temp_dir.h"
#include "weblog/web_log.h"

namespace {

// The query expected for a record made with 135, 1033 and 124: each id is padded with zeros to
// eight digits, so 1033 becomes 00001033. The first constructor argument travels as SoftWareID.
constexpr const char* kTarget =
    "/QueryDownloader?LanguageId=00001033&SoftWareID=00000135&SiteID=00000124";

// Runs a local service for each test and points the process-wide settings at it, putting the
// earlier settings back afterwards. The records under test write their trace into a temporary
// folder, and the labels count their lookups, so a test can tell which source was used.
class ConfigureWithService : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.start());
        saved = base::settings();
        base::Settings settings = saved;
        // Read after start(), once the service is running, and put in force before a client is
        // made.
        settings.userLogOrigin = services.origin();
        base::overrideSettings(settings);
    }
    void TearDown() override { base::overrideSettings(saved); }

    // Loads a record with the real client; the client reads its service
    // address when it is made, so after SetUp.
    void load(CConfigure& record) { config::loadProductConfiguration(record, labels.lookup()); }
    std::shared_ptr<IWebLog> client() { return std::make_shared<weblog::WebLog>(); }

    std::vector<std::string> traceEndings() const {
        std::vector<std::string> endings;
        for (const auto& line : configtest::readLines(trace.path() / config::kTraceFileName)) {
            // Cuts off whatever precedes the message on a trace line. A line without the message
            // makes substr throw, which fails the test instead of passing unnoticed.
            endings.push_back(line.substr(line.find(" GetDownloaderInfo")));
        }
        return endings;
    }
    // The requests' paths with their queries, in the order the service lists them, so comparing
    // with a vector checks both the number and the content.
    std::vector<std::string> targets() const {
        std::vector<std::string> found;
        for (const auto& request : services.requests()) found.push_back(request.target);
        return found;
    }

    demo::DemoServices services{demo::Options{}};
    base::Settings saved;
    testsupport::TempDir trace;
    configtest::Labels labels;
};

// The client repeats a request after a 500 within the same attempt. The service therefore sees two
// requests while the trace shows a single start and a single "return 0".
TEST_F(ConfigureWithService, AnswerAfterAnErrorIsTakenOnTheFirstAttempt) {
    services.script(
        "/QueryDownloader",
        {{500, "busy"},
         {200,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Downloader>"
          "<Software_id>77</Software_id><Software_name>Oskra \xE2\x9C\x93</Software_name>"
          "<Download_url>http://127.0.0.1/p.exe</Download_url><Md5>abc</Md5>"
          "<Filesize>5000000000</Filesize></Downloader>",
          "text/xml"}});
    CConfigure record(135, 1033, 124, client(), trace.path());
    load(record);

    EXPECT_EQ(targets(), std::vector<std::string>(2, kTarget));
    EXPECT_EQ(traceEndings(),
              (std::vector<std::string>{" GetDownloaderInfo...", " GetDownloaderInfo return 0"}));
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::Xml);
    EXPECT_EQ(record.Software_id, 77);
    EXPECT_EQ(record.Software_name, "Oskra \xE2\x9C\x93");
    EXPECT_EQ(record.Md5, "abc");
    // Larger than 32 bits can hold, so a narrower field or parse would show here.
    EXPECT_EQ(record.Filesize, 5000000000);
    EXPECT_EQ(record.downloadUrls, std::vector<std::string>{"http://127.0.0.1/p.exe"});
    // The labels are a fallback and must not be looked up once the service's answer has been
    // taken.
    EXPECT_EQ(*labels.asked, 0);
}

// Nine is three attempts of three requests each. The trace has one pair of lines per attempt, so
// it shows three pairs, each ending in -1.
TEST_F(ConfigureWithService, FailingServiceIsAskedNineTimesThenTheLabelsAreRead) {
    services.setFailMode(demo::FailMode::Status500);
    CConfigure record(135, 1033, 124, client(), trace.path());
    load(record);

    EXPECT_EQ(targets(), std::vector<std::string>(9, kTarget));
    std::vector<std::string> expected;
    for (int attempt = 0; attempt < 3; ++attempt) {
        expected.push_back(" GetDownloaderInfo...");
        expected.push_back(" GetDownloaderInfo return -1");
    }
    EXPECT_EQ(traceEndings(), expected);
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::File);
    EXPECT_EQ(record.Software_name, "Quornhaven Oskra");
}

// A portal that answers every address with its sign-in page (XHTML, so
// well-formed XML), or a service that answers without the product's name or
// address: each answer counts as none, and the skin's record is used.
TEST_F(ConfigureWithService, AnswersThatNameNoProductFallBackToTheSkinsRecord) {
    const struct {
        const char* what;
        std::string body;
        const char* type;
    } cases[] = {
        {"a sign-in page", configtest::kSignInPage, "application/xhtml+xml"},
        {"no name",
         "<Downloader><Download_url>http://127.0.0.1/p.exe</Download_url><Md5>abc</Md5>"
         "</Downloader>",
         "text/xml"},
        {"no address",
         "<Downloader><Software_name>Oskra</Software_name><Md5>abc</Md5></Downloader>", "text/xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one service, so the requests of the case before must go or the count of
        // three would be wrong.
        services.clearRequests();
        // Three answers, one for each attempt: a 200 is not repeated by the client, unlike the 500
        // above, and the record's loading turns it down afterwards.
        services.script("/QueryDownloader", std::vector<demo::ScriptedResponse>(
                                                3, demo::ScriptedResponse{200, c.body, c.type}));
        // Given an empty trace path, as this test looks at the requests and the record alone.
        CConfigure record(135, 1033, 124, client(), {});
        // Hides the fixture's member, giving each case a fresh set of labels.
        configtest::Labels labels;
        config::loadProductConfiguration(record, labels.lookup());

        EXPECT_EQ(targets(), std::vector<std::string>(3, kTarget));
        EXPECT_EQ(record.state, ConfigState::Loaded);
        EXPECT_EQ(record.source, ConfigSource::File);
        EXPECT_EQ(record.Software_name, "Quornhaven Oskra");
        // The refused answers without a name or an address carry "abc" here. The empty value from
        // the labels shows that nothing of a refused answer stays in the record.
        EXPECT_EQ(record.Md5, "");
        EXPECT_EQ(record.downloadUrls.front(),
                  "http://download.quornhaven.com/Brevantio_oskra.exe");
    }
}

// A site id of zero stops the request before it is sent, yet the attempts still run and are
// traced: three attempts of two lines make six. The labels then supply the record, including the
// site id that was missing.
TEST_F(ConfigureWithService, ZeroSiteIdSendsNothing) {
    CConfigure record(135, 1033, 0, client(), trace.path());
    load(record);

    EXPECT_TRUE(services.requests().empty());
    EXPECT_EQ(traceEndings().size(), 6u);
    EXPECT_EQ(record.source, ConfigSource::File);
    EXPECT_EQ(record.Site_id, 124);  // from the labels
}

}  // namespace
