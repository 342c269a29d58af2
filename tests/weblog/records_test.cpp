// User-log records, problem reports, geolocation and the tool and downloader
// queries as the user-log service receives them.
#include <functional>
#include <memory>

#include "weblog_test_support.h"

namespace {
using weblogtest::ProbeWebLog;

constexpr const char* kGuid = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";

class Records : public weblogtest::ServicesTest {
  protected:
    // A client whose user the service knows as 20231; no lookups made yet.
    std::unique_ptr<ProbeWebLog> knownUser(
        weblog::WebLog::TickSource ticks = &weblog::WebLog::steadyTicks) {
        // The stored id 555 differs on purpose from the 20231 the service gives, so a record
        // carrying 20231 shows that the service's answer replaced the registry value.
        storeIdentity(kGuid, "555");
        auto client = std::make_unique<ProbeWebLog>(std::move(ticks));
        client->GetUserIdentity(nullptr, nullptr);
        // Drops the requests made by the identity lookup, so tests can count from zero or expect
        // an empty log.
        services.clearRequests();
        return client;
    }

    // Keeps every argument but the operation id acceptable, so the result depends on that id, the
    // client's identity and what the service answers.
    int addRecord(weblog::WebLog& client, int opId) {
        return client.AddUserLog(opId, 1, "", 7, 1033, 124, "", 0, 0);
    }
};

TEST_F(Records, UserLogRecordCarriesEveryFieldInOrderWithTextsEncoded) {
    auto client = knownUser();
    // Numbers are zero-filled to eight characters, sign included: -1 becomes -0000001. The ten
    // digits of 2147483647 exceed that width and must not be cut. UseTime is empty because
    // operation 10202 has not been recorded yet.
    EXPECT_EQ(client->AddUserLog(5, -1, "ok & done=1", 7, 1033, 124, "1.2 beta", 3, 2147483647), 0);
    EXPECT_EQ(targets("/AddUserLog"),
              std::vector<std::string>{
                  "/AddUserLog?USER_ID=20231&OP_ID=00000005&SoftWareID=00000007&UseTime="
                  "&Location=Demoland&City=Demo+City&OutIP=127.0.0.1&LanguageId=00001033"
                  "&Result=-0000001&ResultData=ok+%26+done%3D1&SiteID=00000124"
                  "&CurVersion=1.2+beta&ActivityID=00000003&VersionID=2147483647"});
}

TEST_F(Records, ValuesFromTheServiceCannotAddQueryFields) {
    storeIdentity(kGuid, "555");
    // Both answers must be queued before the calls that use them: the user id is fetched by
    // GetUserIdentity, the location by the first record.
    services.script("/QueryUser", {{200, "77&OP_ID=1"}});
    // Split at the commas, field 1 is the location, field 5 the city and the last one the outside
    // address, here A&B, C=D and x#y.
    services.script("/geo.csv", {{200, "success,A&B,,,,C=D,x#y"}});
    ProbeWebLog client;
    client.GetUserIdentity(nullptr, nullptr);
    ASSERT_EQ(addRecord(client, 5), 0);
    const auto sent = targets("/AddUserLog");
    ASSERT_EQ(sent.size(), 1u);
    // Searching backwards from position 0 makes this a prefix test. Without encoding, the user id
    // would bring its own OP_ID=1 ahead of the real one.
    EXPECT_EQ(sent[0].rfind("/AddUserLog?USER_ID=77%26OP_ID%3D1&OP_ID=00000005&", 0), 0u)
        << sent[0];
    EXPECT_NE(sent[0].find("&Location=A%26B&City=C%3DD&OutIP=x%23y&"), std::string::npos)
        << sent[0];
}

TEST_F(Records, UserLogRecordPreconditionsSendNothing) {
    struct Case {
        const char* name;
        int opId;
        int softwareId;
    };
    const Case cases[] = {{"no operation", 0, 7}, {"no software", 5, 0}};
    // This client has an identity, so a refusal in the loop can come from the zero id alone.
    auto client = knownUser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->AddUserLog(c.opId, 1, "", c.softwareId, 1033, 124, "", 0, 0), -1);
    }
    ProbeWebLog anonymous;  // identity never established
    EXPECT_EQ(addRecord(anonymous, 5), -1);
    // Covers both clients: a refused record must not trigger a geolocation lookup either.
    EXPECT_TRUE(services.requests().empty());
}

TEST_F(Records, UserLogRecordIsSentOnceAndNeedsANonEmptyAnswer) {
    auto client = knownUser();
    // The error carries a body, so the status alone has to fail the call. The count of one shows
    // there is no retry.
    services.script("/AddUserLog", {{500, "busy"}});
    EXPECT_EQ(addRecord(*client, 5), -1);
    EXPECT_EQ(count("/AddUserLog"), 1u);
    // Here the status is good and the body is missing, which fails too. The count is cumulative,
    // so 2 means one request per call.
    services.script("/AddUserLog", {{200, ""}});
    EXPECT_EQ(addRecord(*client, 5), -1);
    EXPECT_EQ(count("/AddUserLog"), 2u);
}

TEST_F(Records, UseTimeIsTakenAtOperation10202AndRepeatedAfterwards) {
    // Shared between the test and the clock function handed to the client, so advancing it here
    // moves the client's time. It starts at 5000 rather than 0 so that a use time taken from the
    // raw clock would show up as 95 instead of 90.
    auto now = std::make_shared<std::uint64_t>(5000);
    auto client = knownUser([now] { return *now; });
    const auto useTimeOf = [](const std::string& target) {
        // Nine is the length of "&UseTime=", so start lands on the first character of the value,
        // or on the next & when it is empty.
        const auto start = target.find("&UseTime=") + 9;
        return target.substr(start, target.find('&', start) - start);
    };

    *now += 30000;
    ASSERT_EQ(addRecord(*client, 5), 0);
    *now += 60999;  // 90.999 s after construction
    // 30000 + 60999 = 90999 ms since construction, cut down to 90 whole seconds, not rounded to
    // 91.
    ASSERT_EQ(addRecord(*client, 10202), 0);
    *now += 45000;
    // By now 135.999 s have passed, yet the record repeats the 90 fixed at operation 10202.
    ASSERT_EQ(addRecord(*client, 6), 0);
    const auto sent = targets("/AddUserLog");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(useTimeOf(sent[0]), "");
    EXPECT_EQ(useTimeOf(sent[1]), "90");
    EXPECT_EQ(useTimeOf(sent[2]), "90");
}

TEST_F(Records, GeolocationIsLookedUpOnceAndReused) {
    auto client = knownUser();
    ASSERT_EQ(addRecord(*client, 5), 0);
    ASSERT_EQ(addRecord(*client, 6), 0);
    EXPECT_EQ(count("/geo.csv"), 1u);
}

TEST_F(Records, ShortGeolocationAnswerLeavesMissingFieldsEmpty) {
    auto client = knownUser();
    // The line end must not leak into a value. With two fields there is no city, and the last
    // field, used as the outside address, is also the location, so Chile appears twice.
    services.script("/geo.csv", {{200, "success,Chile\n"}});
    ASSERT_EQ(addRecord(*client, 5), 0);
    const auto sent = targets("/AddUserLog");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("&Location=Chile&City=&OutIP=Chile&"), std::string::npos) << sent[0];
}

TEST_F(Records, GeolocationWithoutSuccessIsFetchedFiveTimesThenLeftEmpty) {
    auto client = knownUser();
    // One failure more than a single lookup uses up: five go to the first record and the sixth
    // waits for the second.
    services.script("/geo.csv", std::vector<demo::ScriptedResponse>(
                                    6, demo::ScriptedResponse{200, "fail,private range,x"}));
    // A failed lookup does not hold back the record, which goes out with empty location fields.
    ASSERT_EQ(addRecord(*client, 5), 0);
    EXPECT_EQ(count("/geo.csv"), 5u);
    const auto sent = targets("/AddUserLog");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("&Location=&City=&OutIP=&"), std::string::npos) << sent[0];

    // Still unknown, so the next record asks again (one scripted failure
    // left, then the service's real answer).
    ASSERT_EQ(addRecord(*client, 6), 0);
    // Five requests from the first record plus two from the second: the leftover failure and the
    // good answer that ends the lookup.
    EXPECT_EQ(count("/geo.csv"), 7u);
    EXPECT_NE(targets("/AddUserLog")[1].find("&Location=Demoland&City=Demo+City&"),
              std::string::npos);
}

TEST_F(Records, EmptyGeolocationAnswerEndsTheLookupAtOnce) {
    auto client = knownUser();
    // Unlike a non-empty answer without "success", an empty one is not asked for again. The record
    // is still sent.
    services.script("/geo.csv", {{200, ""}});
    ASSERT_EQ(addRecord(*client, 5), 0);
    EXPECT_EQ(count("/geo.csv"), 1u);
    EXPECT_NE(targets("/AddUserLog")[0].find("&Location=&City=&OutIP=&"), std::string::npos);
}

TEST_F(Records, ProblemReportEncodesEveryText) {
    ProbeWebLog client;  // works without an identity
    // USER_ID stays in the request as an empty field, whereas AddUserLog refuses to send without
    // an identity.
    EXPECT_EQ(client.ReportLog(7, "me@example.com", "a b&c", "u 1"), 0);
    EXPECT_EQ(targets("/ReportLog"),
              std::vector<std::string>{"/ReportLog?USER_ID=&SoftWareID=00000007"
                                       "&Email=me%40example.com&OutIP=127.0.0.1"
                                       "&Content=a+b%26c&UploadID=u+1"});
}

TEST_F(Records, ProblemReportIsSentOnceAndOnlyWithASoftwareId) {
    ProbeWebLog client;
    EXPECT_EQ(client.ReportLog(0, "", "x", ""), -1);
    EXPECT_TRUE(services.requests().empty());
    services.script("/ReportLog", {{500, "busy"}});
    // Null texts are no reason to refuse: the request still goes out, and the -1 comes from the
    // scripted 500.
    EXPECT_EQ(client.ReportLog(7, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(count("/ReportLog"), 1u);
}

// Tool and downloader queries share their retry rule.
struct QueryCase {
    const char* name;
    const char* path;
    // Gives the two queries, which take different numbers of ids, one shape so the same loop body
    // can run both.
    std::function<int(weblog::WebLog&, const char**)> call;
    // The full expected path and query, while path alone selects the scripted answers and filters
    // the request log.
    const char* target;
};

// The requests name the language before the software id although the calls pass them the other way
// round.
const QueryCase kQueries[] = {
    {"tools", "/QueryTools",
     [](weblog::WebLog& client, const char** answer) { return client.QueryTools(answer, 7, 1033); },
     "/QueryTools?LanguageId=00001033&SoftWareID=00000007"},
    {"downloader", "/QueryDownloader",
     [](weblog::WebLog& client, const char** answer) {
         return client.QueryDownloader(answer, 135, 1033, 124);
     },
     "/QueryDownloader?LanguageId=00001033&SoftWareID=00000135&SiteID=00000124"},
};

TEST_F(Records, QueriesAreTriedThreeTimesAndStopAtTheFirstAnswer) {
    for (const QueryCase& query : kQueries) {
        SCOPED_TRACE(query.name);
        ProbeWebLog client;
        const char* answer = nullptr;

        services.clearRequests();
        // Four answers for three tries: the good one must stay unread, which the -1 and the null
        // answer confirm.
        services.script(query.path, {{500, "a"}, {404, "b"}, {500, "c"}, {200, "late"}});
        EXPECT_EQ(query.call(client, &answer), -1);
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(targets(query.path), std::vector<std::string>(3, query.target));

        // Clearing forgets the logged requests but not the queued answers, so the next call gets
        // "late" at its first try.
        services.clearRequests();  // "late" is still queued
        EXPECT_EQ(query.call(client, &answer), 0);
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer, "late");
        EXPECT_EQ(count(query.path), 1u);

        services.clearRequests();
        // A failure followed by an answer costs two requests, and the caller gets the second body
        // unchanged.
        services.script(query.path, {{500, "first"}, {200, "<x>second</x>"}});
        EXPECT_EQ(query.call(client, &answer), 0);
        EXPECT_STREQ(answer, "<x>second</x>");
        EXPECT_EQ(count(query.path), 2u);
    }
}

TEST_F(Records, QueriesWithAZeroIdSendNothingAndEmptyTheEarlierAnswer) {
    ProbeWebLog client;
    const char* tools = nullptr;
    services.script("/QueryTools", {{200, "tools"}});
    ASSERT_EQ(client.QueryTools(&tools, 7, 1033), 0);
    // Each pair zeroes one id, so either one alone must cause the refusal.
    for (const auto& [softwareId, languageId] : {std::pair{0, 1033}, std::pair{7, 0}}) {
        const char* answer = nullptr;
        EXPECT_EQ(client.QueryTools(&answer, softwareId, languageId), -1);
        EXPECT_EQ(answer, nullptr);
    }
    // The pointer from the successful call leads to text the client holds. A refused call empties
    // that text, so callers must copy an answer they want to keep past the next query.
    EXPECT_STREQ(tools, "");

    const char* config = nullptr;
    services.script("/QueryDownloader", {{200, "<r/>"}});
    ASSERT_EQ(client.QueryDownloader(&config, 135, 1033, 124), 0);
    // One zero per row, in the order software, language, site.
    const int ids[][3] = {{0, 1033, 124}, {135, 0, 124}, {135, 1033, 0}};
    for (const auto& id : ids) {
        const char* answer = nullptr;
        EXPECT_EQ(client.QueryDownloader(&answer, id[0], id[1], id[2]), -1);
        EXPECT_EQ(answer, nullptr);
    }
    EXPECT_STREQ(config, "");
    // The two are the successful queries. The five refused calls added nothing.
    EXPECT_EQ(services.requests().size(), 2u);
}

}  // namespace
