// Analytics event hits as the collector receives them, and their results.
#include <regex>

#include "weblog/client_id.h"
#include "weblog_test_support.h"

namespace {
using weblogtest::ProbeWebLog;

class SendEvent : public weblogtest::ServicesTest {
  protected:
    int send(const char* label) {
        // The last argument is a ready-made piece of the body, already encoded and starting with
        // &. It is appended untouched, so a%20b must not turn into a%2520b.
        return client.SendEvent("UA-1-2", "Setup", "1.0.0.1", "Install", "Start", label,
                                "&cd1=SEO&cd2=a%20b");
    }

    // The fixture is constructed before SetUp redirects the settings, so these tests depend on
    // SendEvent looking up the collector's address when it sends.
    ProbeWebLog client;
};

TEST_F(SendEvent, BodyHoldsTheFieldsInOrderWithValuesEncoded) {
    // An empty label is accepted and leaves "el=" in the body.
    ASSERT_EQ(send(""), 0);
    ASSERT_EQ(send("a b&c=d"), 0);
    ASSERT_EQ(client.SendEvent("UA 9", "Set&up", "1=2", "Cat/1", "Act?", "x", "&cd1=y"), 0);
    const auto hits = services.requests();
    ASSERT_EQ(hits.size(), 3u);
    // The three hits must share this one id, which the client and the test get from the same
    // function.
    const std::string cid = weblog::clientId();
    for (const auto& hit : hits) {
        EXPECT_EQ(hit.method, "POST");
        EXPECT_EQ(hit.target, "/collect");
    }
    EXPECT_EQ(hits[0].body, "v=1&tid=UA-1-2&cid=" + cid +
                                "&t=event&ec=Install&ea=Start&el=&an=Setup&av=1.0.0.1"
                                "&cd1=SEO&cd2=a%20b");
    EXPECT_EQ(hits[1].body, "v=1&tid=UA-1-2&cid=" + cid +
                                "&t=event&ec=Install&ea=Start&el=a+b%26c%3Dd&an=Setup"
                                "&av=1.0.0.1&cd1=SEO&cd2=a%20b");
    // Even the tracking id is encoded, a space becoming +. Name and version are passed second and
    // third but follow the label in the body.
    EXPECT_EQ(hits[2].body, "v=1&tid=UA+9&cid=" + cid +
                                "&t=event&ec=Cat%2F1&ea=Act%3F&el=x&an=Set%26up&av=1%3D2&cd1=y");
}

TEST_F(SendEvent, ClientIdIsUpperCaseHexOfAtLeastSixteenDigits) {
    ASSERT_EQ(send("x"), 0);
    std::smatch match;
    const std::string body = services.requests().at(0).body;
    // Captures what lies between "&cid=" and the next &. The match below must then cover the whole
    // capture, so one lower-case digit or a dash fails it.
    ASSERT_TRUE(std::regex_search(body, match, std::regex("&cid=([^&]*)&")));
    EXPECT_TRUE(std::regex_match(match[1].str(), std::regex("[0-9A-F]{16,}"))) << match[1];
}

TEST_F(SendEvent, CollectorAnswerDecidesTheResult) {
    struct Case {
        const char* name;
        demo::ScriptedResponse answer;
        int expected;
    };
    // Status and emptiness count before content: a 500 with a GIF gives -1, not 0, and an empty
    // 200 gives -1, not -3. The -3 is left for a non-empty 200 that is not the pixel.
    const Case cases[] = {
        {"pixel", {200, "GIF89a\x01", "image/gif"}, 0},
        {"other body", {200, "<html>ok</html>"}, -3},
        {"no content", {204, ""}, -1},
        {"empty 200", {200, ""}, -1},
        {"server error with pixel", {500, "GIF89a"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.script("/collect", {c.answer});
        EXPECT_EQ(send("x"), c.expected);
    }
    // One request per case, so failed hits are not repeated.
    EXPECT_EQ(services.requests().size(), std::size(cases));
}

TEST_F(SendEvent, DeadCollectorIsATransportFailure) {
    // Redirects the client after it was built. No answer at all gives the same -1 as a bad status.
    pointSettingsAt("http://127.0.0.1:" + std::to_string(weblogtest::closedPort()));
    EXPECT_EQ(send("x"), -1);
}

TEST_F(SendEvent, MissingArgumentSendsNothing) {
    const char* full[7] = {"UA-1-2", "Setup", "1.0.0.1", "Install", "Start", "label", "&cd1=x"};
    const auto sendWith = [&](const char* const* a) {
        return client.SendEvent(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    };
    // Index 5, the label, is left out because it is optional.
    for (int missing : {0, 1, 2, 3, 4, 6}) {
        for (const char* absent : {static_cast<const char*>(nullptr), ""}) {
            SCOPED_TRACE(testing::Message()
                         << "argument " << missing << (absent ? " empty" : " null"));
            const char* args[7];
            // Starts from the full set each time, so exactly one argument is missing per call.
            std::copy(std::begin(full), std::end(full), args);
            args[missing] = absent;
            EXPECT_EQ(sendWith(args), -2);
        }
    }
    EXPECT_TRUE(services.requests().empty());
    // Comes after the check for an empty log because this call does send: a null label is accepted
    // like an empty one.
    const char* noLabel[7] = {"UA-1-2", "Setup", "1.0.0.1", "Install", "Start", nullptr, "&cd1=x"};
    EXPECT_EQ(sendWith(noLabel), 0);
}

}  // namespace
