// The engine against nginx from Debian: HTTPS with HTTP/2, relative
// redirects, error answers, a server that ignores ranges, and local state
// left by earlier runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/settings.h"
#include "download/download_impl.h"
#include "download/libcurl_tool.h"
#include "engine_test_support.h"
#include "platform/ca_certificates.h"
#include "support/log_lines.h"
#include "support/nginx_server.h"

namespace {
using namespace enginetest;
using testsupport::NginxRequest;

constexpr const char* kLocations = R"(
        location = /moved.bin { return 302 /pkg.bin; }
        location /denied/ { return 403; }
        location /rangeless/ { max_ranges 0; }
        location /refusing/ { if ($http_range) { return 503; } }
        location = /report { return 200 "received"; }
)";

class NginxDownload : public testing::Test {
  protected:
    void SetUp() override {
        if (!nginx.failure().empty()) GTEST_SKIP() << nginx.failure();
        recorder.environment.limits.trust.extraCaFile = nginx.caFile().string();
    }

    std::string publish(const std::string& name, const std::string& bytes) {
        www.write(name, bytes);
        return nginx.origin() + "/" + name;
    }
    DownloadResult download(const std::string& url) {
        return CDownLoadImpl::SuperDownloadFile(url, target, recorder.environment);
    }
    std::vector<NginxRequest> requests(const std::string& method, const std::string& uri) {
        auto all = nginx.requests();
        std::erase_if(all,
                      [&](const NginxRequest& r) { return r.method != method || r.uri != uri; });
        return all;
    }

    testsupport::TempDir www;
    testsupport::TempDir local;
    testsupport::NginxServer nginx{www.path(), kLocations};
    RecordingEnvironment recorder;
    std::string target = (local / "pkg.bin").string();
};

TEST_F(NginxDownload, HttpsOverHttp2IsByteIdentical) {
    const std::string payload = randomBytes(5 * 1048576 + 123, 1);
    EXPECT_EQ(download(publish("pkg.bin", payload)), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), payload);
    const auto ranged = requests("GET", "/pkg.bin");
    ASSERT_GE(ranged.size(), 5u);
    for (const auto& request : ranged) {
        EXPECT_EQ(request.protocol, "HTTP/2.0");
        EXPECT_EQ(request.status, 206);
        EXPECT_EQ(request.range.rfind("bytes=", 0), 0u) << request.range;
    }
    EXPECT_EQ(requests("HEAD", "/pkg.bin").at(0).protocol, "HTTP/2.0");
}

// On distributions that keep the system's authorities elsewhere than
// Debian, HTTPS still works when the server's authority is among them, also
// beside a further authorities' file; with no system store found libcurl's
// own (Debian's) paths do not know it.
enum class Extra { None, Unrelated, ServersAuthority };
struct TrustCase {
    const char* systemBundle;  // below a fake root; "" for none
    Extra extra;
    DownloadResult expected;
};
const TrustCase kTrustCases[] = {
    {"etc/pki/tls/certs/ca-bundle.crt", Extra::None, DownloadResult::Complete},
    {"etc/ssl/ca-bundle.pem", Extra::None, DownloadResult::Complete},
    {"", Extra::None, DownloadResult::Failed},
    {"etc/pki/tls/certs/ca-bundle.crt", Extra::Unrelated, DownloadResult::Complete},
    {"", Extra::ServersAuthority, DownloadResult::Complete},
};

TEST_F(NginxDownload, SystemAuthoritiesAreFoundWhereOtherDistributionsKeepThem) {
    const std::string payload = randomBytes(1048576 + 3, 3);
    const std::string url = publish("pkg.bin", payload);
    const auto noVariables = [](const std::string&) { return std::optional<std::string>(); };
    for (const auto& c : kTrustCases) {
        SCOPED_TRACE(std::string(c.systemBundle) + " extra " + std::to_string(int(c.extra)));
        testsupport::TempDir root;
        if (*c.systemBundle != '\0')
            root.write(c.systemBundle, testsupport::fileText(nginx.caFile()));
        auto& trust = recorder.environment.limits.trust;
        trust.system = platform::findCaCertificates(noVariables, root.path());
        switch (c.extra) {
            case Extra::None:
                trust.extraCaFile.clear();
                break;
            case Extra::Unrelated: {
                // A valid authority that did not sign the server's certificate.
                const std::string make =
                    "bash '" QH_MAKE_TLS_CERTS "' '" + (root / "unrelated").string() + "'";
                ASSERT_EQ(std::system(make.c_str()), 0);
                trust.extraCaFile = (root / "unrelated" / "ca.pem").string();
                break;
            }
            case Extra::ServersAuthority:
                trust.extraCaFile = nginx.caFile().string();
                break;
        }
        std::filesystem::remove(target);
        std::filesystem::remove(target + ".xml");
        EXPECT_EQ(download(url), c.expected);
        if (c.expected == DownloadResult::Complete) {
            EXPECT_EQ(testsupport::fileText(target), payload);
        }
    }
}

// One rule for every transfer: the exception report trusts what the
// downloads trust, the further authorities of the settings included.
TEST_F(NginxDownload, TheExceptionReportTrustsTheFurtherAuthoritiesOfTheSettings) {
    const base::Settings saved = base::settings();
    const struct {
        const char* name;
        bool serversAuthority;
        CURLcode result;
        const char* answer;
    } cases[] = {
        {"the server's authority in the further file", true, CURLE_OK, "received"},
        {"the system store alone", false, CURLE_PEER_FAILED_VERIFICATION, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Settings settings = saved;
        settings.tlsExtraCa = c.serversAuthority ? nginx.caFile().string() : "";
        base::overrideSettings(settings);
        std::string response;
        EXPECT_EQ(CLibcurlTool::postText(nginx.origin() + "/report", "a=1", response), c.result);
        EXPECT_EQ(response, c.answer);
    }
    base::overrideSettings(saved);
}

TEST_F(NginxDownload, ARelativeRedirectLeadsToTheFile) {
    const std::string payload = randomBytes(2 * 1048576 + 5, 2);
    publish("pkg.bin", payload);
    EXPECT_EQ(download(nginx.origin() + "/moved.bin"), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), payload);
    EXPECT_FALSE(requests("HEAD", "/moved.bin").empty());
    EXPECT_FALSE(requests("GET", "/pkg.bin").empty());
}

// What an earlier run, a crash or an older build left beside the package.
struct LeftoverCase {
    const char* name;
    std::function<void(const std::string& target, const std::string& payload)> leave;
};

std::vector<LeftoverCase> leftoverCases() {
    return {
        {"older_longer_file",
         [](const std::string& target, const std::string& payload) {
             testsupport::TempDir::writeFile(target, randomBytes(payload.size() + 3 * 1048576, 9));
         }},
        {"resume_file_without_its_package",
         [](const std::string& target, const std::string&) { std::filesystem::remove(target); }},
        {"package_shorter_than_its_resume_file",
         [](const std::string& target, const std::string&) {
             std::filesystem::resize_file(target, 1048576 + 10);
         }},
        {"package_emptied", [](const std::string& target,
                               const std::string&) { std::filesystem::resize_file(target, 0); }},
    };
}

void PrintTo(const LeftoverCase& leftover, std::ostream* out) {
    *out << leftover.name;
}

class LeftoverState : public NginxDownload, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverState, NeverEndsInWrongBytes) {
    const std::string payload = randomBytes(3 * 1048576 + 77, 3);
    const std::string url = publish("pkg.bin", payload);
    // Every case but the stale file starts from a complete earlier run.
    if (std::string(GetParam().name) != "older_longer_file") {
        ASSERT_EQ(download(url), DownloadResult::Complete);
    }
    GetParam().leave(target, payload);
    EXPECT_EQ(download(url), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), payload);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftoverState, testing::ValuesIn(leftoverCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NginxDownload, ANewBuildOnTheServerIsNeverMixedWithTheOld) {
    const std::string older = randomBytes(3 * 1048576 + 1, 4);
    const std::string url = publish("pkg.bin", older);
    ASSERT_EQ(download(url), DownloadResult::Complete);
    const std::string newer = randomBytes(4 * 1048576 + 999, 5);
    publish("pkg.bin", newer);
    testsupport::LogLines log;
    EXPECT_EQ(download(url), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), newer);
    EXPECT_TRUE(log.has(" taskinfo file error"));
}

TEST_F(NginxDownload, TemporaryResumeFilesOfACrashAreRemoved) {
    const std::string payload = randomBytes(1048576 + 3, 6);
    const std::string url = publish("pkg.bin", payload);
    const auto leftover = local.write("pkg.bin.xml.aB3xY9", "<TaskInfo>");
    // Not the temporary pattern: names that only begin alike.
    const auto unrelated = {local.write("pkg.bin.xml.bak", "keep"),
                            local.write("pkg.bin.xml.aB3xY9z", "keep")};
    EXPECT_EQ(download(url), DownloadResult::Complete);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    for (const auto& file : unrelated) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(testsupport::fileText(target), payload);
}

TEST_F(NginxDownload, AnErrorPageIsNeverTakenForThePackage) {
    www.write("denied/pkg.bin", randomBytes(1000, 7));  // served as 403 anyway
    for (const std::string uri : {"/denied/pkg.bin", "/missing.bin"}) {
        SCOPED_TRACE(uri);
        target = (local / uri.substr(uri.rfind('/') + 1)).string() + ".out";
        EXPECT_EQ(download(nginx.origin() + uri), DownloadResult::Failed);
        // Five probes and no ranged request.
        EXPECT_EQ(requests("HEAD", uri).size(), 5u);
        EXPECT_TRUE(requests("GET", uri).empty());
    }
    EXPECT_EQ(recorder.count("GetSize", "Download"), 2);
    EXPECT_EQ(recorder.events().back().label, "error:22/error:22/error:22/error:22/error:22");
}

TEST_F(NginxDownload, RefusedRangesAreAskedAgainOnlyAfterGrowingPauses) {
    const std::string url = publish("refusing/pkg.bin", randomBytes(3 * 1048576, 8));
    // Ends by the stall rule; without pauses the three tasks would have been
    // asked for thousands of times by then.
    EXPECT_EQ(download(url), DownloadResult::Stalled);
    const auto refused = requests("GET", "/refusing/pkg.bin");
    EXPECT_GE(refused.size(), 3u);
    EXPECT_LE(refused.size(), 3u * 5u);
    for (const auto& request : refused) EXPECT_EQ(request.status, 503);
}

TEST_F(NginxDownload, ARangeIgnoringServerGivesTheWholeFileOnOneConnection) {
    const std::string payload = randomBytes(4 * 1048576 + 7, 10);
    const std::string url = publish("rangeless/pkg.bin", payload);
    testsupport::LogLines log;
    EXPECT_EQ(download(url), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), payload);
    EXPECT_TRUE(log.has(" Server ignores ranges, one connection for the whole file"));
    const auto wholeFileAnswers = [this] {
        auto gets = requests("GET", "/rangeless/pkg.bin");
        std::erase_if(gets, [](const NginxRequest& r) { return r.range != "-"; });
        return gets;
    };
    ASSERT_EQ(wholeFileAnswers().size(), 1u);
    EXPECT_EQ(wholeFileAnswers()[0].status, 200);
    EXPECT_NE(testsupport::fileText(target + ".xml").find("<IgnoresRanges>1</IgnoresRanges>"),
              std::string::npos);

    // A later run cannot resume such a download: it starts over, at once on
    // one connection.
    const std::size_t before = requests("GET", "/rangeless/pkg.bin").size();
    EXPECT_EQ(download(url), DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(target), payload);
    EXPECT_TRUE(log.has(" Server ignores ranges, the download starts over"));
    EXPECT_EQ(requests("GET", "/rangeless/pkg.bin").size(), before + 1);
    EXPECT_EQ(wholeFileAnswers().size(), 2u);
}

}  // namespace
