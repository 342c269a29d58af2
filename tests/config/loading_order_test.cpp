// The window's loading order: the service up to three times, then the labels.
#include <gtest/gtest.h>

#include "config_test_support.h"
#include "fake_downloader_client.h"

namespace {

// Checks the order in which loadProductConfiguration tries its sources. Each row scripts the
// service's answers and states how many queries and label lookups must follow and which source the
// record must name. The function queries until an answer is taken, at most three times, and reads
// the labels only when none was. A record that is already Loaded is not touched.
struct OrderCase {
    const char* name;
    std::vector<std::optional<std::string>> answers;
    std::size_t queries;
    ConfigSource source;
    int labelsAsked;
};

const std::string kGood =
    "<r><Software_name>Oskra</Software_name><Download_url>http://served/x.exe</Download_url></r>";

// Rows that end with the labels carry a good fourth answer, so a fourth query would turn their
// source into Xml and be noticed. An answer that cannot be used costs one attempt, just like a
// failed query. The labels are read in full, 16 lookups, or not at all.
const OrderCase kOrders[] = {
    {"first answer", {kGood}, 1, ConfigSource::Xml, 0},
    {"third answer", {std::nullopt, "<broken", kGood}, 3, ConfigSource::Xml, 0},
    {"no answer", {std::nullopt, std::nullopt, std::nullopt, kGood}, 3, ConfigSource::File, 16},
    {"malformed answers", {"", "<r>", "text", kGood}, 3, ConfigSource::File, 16},
    {"answers naming no product",
     {configtest::kSignInPage, "<r/>", "<r><Software_name>Oskra</Software_name></r>", kGood},
     3,
     ConfigSource::File,
     16},
    {"a sign-in page, then an answer", {configtest::kSignInPage, kGood}, 2, ConfigSource::Xml, 0},
};

TEST(LoadingOrder, ServiceIsAskedUpToThreeTimesThenTheLabelsAreRead) {
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<FakeDownloaderClient>();
        client->script(c.answers);
        CConfigure record(135, 1033, 124, client, {});
        configtest::Labels labels;

        config::loadProductConfiguration(record, labels.lookup());
        EXPECT_EQ(record.state, ConfigState::Loaded);
        EXPECT_EQ(record.source, c.source);
        // The parentheses build a vector of c.queries equal entries, so every attempt must send
        // the same three ids.
        EXPECT_EQ(client->queries(), std::vector<DownloaderQuery>(c.queries, {135, 1033, 124}));
        EXPECT_EQ(*labels.asked, c.labelsAsked);
        EXPECT_EQ(record.downloadUrls.front(), c.source == ConfigSource::Xml ? "http://served/x.exe"
                                                               : "http://download.quornhaven.com/"
                                                                 "Brevantio_oskra.exe");
    }
}

TEST(LoadingOrder, WithoutAClientTheLabelsAreRead) {
    CConfigure record(135, 1033, 124, nullptr, {});
    configtest::Labels labels;
    config::loadProductConfiguration(record, labels.lookup());
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::File);
    EXPECT_EQ(record.Software_name, "Quornhaven Oskra");
}

// Only the state is set, and that alone must keep both the client and the labels from being asked.
TEST(LoadingOrder, ALoadedRecordIsLeftAlone) {
    auto client = std::make_shared<FakeDownloaderClient>();
    CConfigure record(135, 1033, 124, client, {});
    record.state = ConfigState::Loaded;
    configtest::Labels labels;
    config::loadProductConfiguration(record, labels.lookup());
    EXPECT_TRUE(client->queries().empty());
    EXPECT_EQ(*labels.asked, 0);
}

}  // namespace
