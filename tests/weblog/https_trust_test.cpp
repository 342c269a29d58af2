// The client trusts what the download engine trusts: the system's
// authorities and the further authorities' file of the settings.
#include "support/nginx_server.h"
#include "weblog/http_post_client.h"
#include "weblog_test_support.h"

namespace {
using weblogtest::ProbeWebLog;

constexpr const char* kLocations = R"(
        location = /collect { return 200 "posted"; }
)";

struct TrustCase {
    const char* name;
    enum class Extra { ServersAuthority, None, Unreadable } extra;
    int getResult;
    CURLcode postResult;
};

class HttpsTrust : public testing::Test {
  protected:
    void SetUp() override {
        if (!nginx.failure().empty()) GTEST_SKIP() << nginx.failure();
        www.write("geo.csv", "answer");
        saved = base::settings();
    }
    void TearDown() override { base::overrideSettings(saved); }

    void useExtraCa(TrustCase::Extra extra) {
        base::Settings settings = saved;
        switch (extra) {
            case TrustCase::Extra::ServersAuthority:
                settings.tlsExtraCa = nginx.caFile().string();
                break;
            case TrustCase::Extra::None:
                settings.tlsExtraCa.clear();
                break;
            case TrustCase::Extra::Unreadable:
                settings.tlsExtraCa = (www / "missing-ca.pem").string();
                break;
        }
        base::overrideSettings(settings);
    }

    testsupport::TempDir www;
    testsupport::NginxServer nginx{www.path(), kLocations};
    base::Settings saved;
};

TEST_F(HttpsTrust, GetAndPostTrustTheFurtherAuthoritiesOfTheSettings) {
    const TrustCase cases[] = {
        {"the server's authority in the further file", TrustCase::Extra::ServersAuthority, 0,
         CURLE_OK},
        // The test authority is made for the run: no system store knows it.
        {"the system store alone", TrustCase::Extra::None, -1, CURLE_PEER_FAILED_VERIFICATION},
        // As in the engine, a further file that cannot be read stops every transfer.
        {"a further file that cannot be read", TrustCase::Extra::Unreadable, -1, CURLE_FAILED_INIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useExtraCa(c.extra);
        const bool reached = c.getResult == 0;
        std::string body;
        EXPECT_EQ(ProbeWebLog::HttpGet(nginx.origin() + "/geo.csv", body), c.getResult);
        EXPECT_EQ(body, reached ? "answer" : "");

        weblog::HttpPostClient client;
        const auto reply = client.post(nginx.origin() + "/collect", "", "x=1");
        EXPECT_EQ(reply.result, c.postResult);
        EXPECT_EQ(reply.body, reached ? "posted" : "");
    }
}

}  // namespace
