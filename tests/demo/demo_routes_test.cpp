/*
 * Pins down what the demo server answers when no script or fail mode is set: status, content type
 * and body for a table of paths, the fields of the geolocation line, HEAD, and a config answer
 * taken from a file. Every test starts its own services and asks them through a real HTTP client.
 * The config test rewrites its file while the server is running.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "demo_test_support.h"
#include "support/temp_dir.h"

namespace {

TEST(DemoRoutes, BuiltInRoutesAnswerWithTheirBodies) {
    demo::DemoServices services({});
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    struct Case {
        std::string method;
        std::string target;
        int status;
        std::string contentType;
        std::string bodyStart;  // the whole body when exact
        bool exact;
    } cases[] = {
        {"GET", "/QueryUser?SOFTWARE_ID=7", 200, "text/plain", "20231", true},
        {"GET", "/AddUserLog?USER_ID=1001&ACTION=1", 200, "text/plain", "1", true},
        {"POST", "/ReportLog", 200, "text/plain", "1", true},
        {"GET", "/QueryTools?SOFTWARE_ID=7", 200, "application/xml", "<?xml", false},
        {"GET", "/downloads/service/softwarelog.txt", 200, "text/plain", services.origin(), true},
        {"GET", "/geo.csv", 200, "text/csv", "success,", false},
        {"POST", "/collect", 200, "image/gif", "GIF89a", false},
        {"POST", "/api/exception/send", 200, "application/json", "{\"code\":0,", false},
        {"GET", "/no/such/route", 404, "text/plain", "", false},
        {"POST", "/package.bin", 404, "text/plain", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        // Any method other than GET is sent as a POST with a small form body.
        auto result = c.method == "GET"
                          ? client.Get(c.target)
                          : client.Post(c.target, "a=1", "application/x-www-form-urlencoded");
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->status, c.status);
        // The whole header value is compared, so an added charset would fail the row.
        EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
        if (c.exact) {
            EXPECT_EQ(result->body, c.bodyStart);
        } else {
            // Every string starts with an empty one, so the two 404 rows accept any body.
            EXPECT_TRUE(result->body.starts_with(c.bodyStart)) << result->body;
        }
    }
}

TEST(DemoRoutes, GeolocationLineCarriesTheFieldsClientsRead) {
    demo::DemoServices services({});
    ASSERT_TRUE(services.start());
    auto result = demotest::clientFor(services).Get("/geo.csv");
    ASSERT_TRUE(result);

    // Line ends go first, or the last field would carry them and differ from the bare address
    // expected below.
    std::string line = result->body;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> fields;
    std::istringstream in(line);
    // getline yields no field after a trailing comma: "a,b," gives two, not three. A count of 14
    // therefore also means that the last field is not empty.
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 14u) << line;
    EXPECT_EQ(fields[0], "success");
    EXPECT_FALSE(fields[1].empty());  // country
    EXPECT_FALSE(fields[5].empty());  // city
    // The text after the last comma, which is the fourteenth field.
    EXPECT_EQ(line.substr(line.rfind(',') + 1), "127.0.0.1");
}

TEST(DemoRoutes, HeadAnswersWithoutBody) {
    demo::DemoServices services({});
    ASSERT_TRUE(services.start());
    auto result = demotest::clientFor(services).Head("/QueryUser");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The length of the body a GET would return, "20231", although none is sent.
    EXPECT_EQ(result->get_header_value("Content-Length"), "5");
    EXPECT_TRUE(result->body.empty());
}

TEST(DemoRoutes, ConfigAnswerIsReadOnEveryRequest) {
    testsupport::TempDir dir;
    // Only a path so far; the file is first written in the loop below, so the configured server is
    // asked once while it is missing.
    const auto answerFile = dir / "answer.xml";

    // With no answer file set the route gives 404, the same as for a configured file that does not
    // exist.
    demo::DemoServices unconfigured({});
    ASSERT_TRUE(unconfigured.start());
    auto result = demotest::clientFor(unconfigured).Get("/QueryDownloader?DOWNLOADER_ID=3");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);

    demo::Options options;
    options.configAnswerFile = answerFile;
    demo::DemoServices services(options);
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    result = client.Get("/QueryDownloader");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << "configured file does not exist yet";

    // Both rounds ask the same running server. The second can only return version 2 if the file is
    // read again, not remembered from the first round.
    for (const std::string body : {"<config version=\"1\"/>", "<config version=\"2\"/>"}) {
        dir.write("answer.xml", body);
        result = client.Get("/QueryDownloader?DOWNLOADER_ID=3&LANGUAGE_ID=1033");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/xml");
        EXPECT_EQ(result->body, body);
    }
}

}  // namespace
