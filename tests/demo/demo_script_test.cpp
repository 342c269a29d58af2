/*
 * Checks that scripted answers replace the built-in ones, in the order they were queued for a
 * path, until they are used up. get() turns each response into a Seen value, so a whole sequence
 * of requests can be compared with a table and a mismatch is printed through operator<<.
 */
#include <gtest/gtest.h>

#include "demo_test_support.h"

namespace {

struct Seen {
    int status;
    std::string body;
    std::string contentType;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.status << " [" << seen.contentType << "] \"" << seen.body << "\"";
}

Seen get(httplib::Client& client, const std::string& target) {
    auto result = client.Get(target);
    // A failed transfer becomes status -1 with the error text as its body, so the mismatch message
    // tells the reason.
    if (!result) return {-1, httplib::to_string(result.error()), ""};
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

TEST(DemoScripts, ScriptedAnswersComeFirstInOrderThenTheBuiltInOne) {
    demo::DemoServices services({});
    ASSERT_TRUE(services.start());
    auto client = demotest::clientFor(services);

    services.script("/QueryUser", {{500, "busy", "text/plain"}, {200, "", "text/plain"}});
    services.script("/collect", {{204, "", "image/gif"}, {200, "not a gif", "image/gif"}});
    services.script("/geo.csv", {{200, "fail,,,,,,,,,,,,,", "text/csv"}});
    // A second script for a path queues behind the first.
    services.script("/QueryUser", {{200, "777", "text/plain"}});

    // Queues belong to the path without its query and do not affect each other. "/QueryUser" gives
    // 500, then an empty 200, then "777" from the second script, and then the built-in "20231";
    // the "/AddUserLog" request in between takes nothing from that queue.
    const std::pair<std::string, Seen> expected[] = {
        {"/QueryUser?SOFTWARE_ID=1", {500, "busy", "text/plain"}},
        {"/AddUserLog", {200, "1", "text/plain"}},
        {"/QueryUser?SOFTWARE_ID=2", {200, "", "text/plain"}},
        {"/QueryUser", {200, "777", "text/plain"}},
        {"/QueryUser", {200, "20231", "text/plain"}},
        {"/collect", {204, "", "image/gif"}},
        {"/collect", {200, "not a gif", "image/gif"}},
        {"/geo.csv", {200, "fail,,,,,,,,,,,,,", "text/csv"}},
    };
    for (const auto& [target, want] : expected) EXPECT_EQ(get(client, target), want) << target;

    // Used up: the built-in answers are back.
    EXPECT_TRUE(get(client, "/geo.csv").body.starts_with("success,"));
    EXPECT_TRUE(get(client, "/collect").body.starts_with("GIF89a"));
}

}  // namespace
