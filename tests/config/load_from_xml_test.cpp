// The record from the configuration service's answer.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "config_test_support.h"
#include "fake_downloader_client.h"

namespace {

// Checks how a record reads the XML answer of the configuration service. Each load scripts one
// answer into the fake client, lets GetDownloaderInfo fetch it and then has LoadFromXml parse it,
// in that order, since the parser works on what the query left in the record. A result of 1 means
// the answer was taken and the state is Loaded; 0 means it was refused and the state is Empty.
// Unlike a load from labels, a taken answer changes just the fields it names. The record lives
// through a whole test, so loops put back the fields they depend on.
class LoadFromXml : public ::testing::Test {
  protected:
    // Asks the fake service, which gives answer, and reads what came back.
    int load(const std::string& answer) {
        // Scripting replaces any answers still queued, so each load sees just its own.
        client->script({answer});
        // The result is not checked here, because a failed query shows up as a 0 from LoadFromXml.
        // The fake's text stays valid until its next query, so parsing follows at once.
        record.GetDownloaderInfo();
        return record.LoadFromXml();
    }

    // The client must be declared before the record, as members are initialised in declaration
    // order and the record's initialiser uses it.
    std::shared_ptr<FakeDownloaderClient> client = std::make_shared<FakeDownloaderClient>();
    CConfigure record{
        configtest::kDownloaderId, configtest::kLanguageId, configtest::kSiteId, client, {}};
};

TEST_F(LoadFromXml, PartialAnswerFillsItsFieldsAndKeepsTheRest) {
    EXPECT_EQ(load("<config><Software_name>Oskra</Software_name>"
                   "<Download_url>http://a/x.exe</Download_url><Md5>0123abcd</Md5></config>"),
              1);
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::Xml);
    EXPECT_EQ(record.Software_name, "Oskra");
    EXPECT_EQ(record.Download_url, "http://a/x.exe");
    EXPECT_EQ(record.Md5, "0123abcd");
    EXPECT_EQ(record.Downloader_id, 135);
    EXPECT_EQ(record.Language_id, 1033);
    EXPECT_EQ(record.Site_id, 124);
    EXPECT_EQ(record.Downloader_type, 3);
    EXPECT_EQ(record.downloadUrls, std::vector<std::string>{"http://a/x.exe"});
    // The query carries the ids in the order downloader, language, site, the same order as the
    // constructor's arguments.
    EXPECT_EQ(client->queries(), (std::vector<DownloaderQuery>{{135, 1033, 124}}));
}

// The answer offers language 2052, yet the record keeps the 1033 it was built with. The main
// address comes before the extra one in downloadUrls, wherever the elements stand in the answer.
TEST_F(LoadFromXml, EveryKeyReachesItsOwnFieldButTheLanguageIsIgnored) {
    ASSERT_EQ(load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Downloader>\n"
                   "  <Downloader_id>11</Downloader_id>\n"
                   "  <Software_id>12</Software_id>\n"
                   "  <Site_id>13</Site_id>\n"
                   "  <Language_id>2052</Language_id>\n"
                   "  <Software_name>name</Software_name>\n"
                   "  <Software_version>2.0</Software_version>\n"
                   "  <Process_name>p.exe</Process_name>\n"
                   "  <Install_url>install</Install_url>\n"
                   "  <Download_url>http://a/x.exe</Download_url>\n"
                   "  <Banner_url>banner</Banner_url>\n"
                   "  <Licensefile_url>licence</Licensefile_url>\n"
                   "  <Md5>md5</Md5>\n"
                   "  <Filesize>5000000000</Filesize>\n"
                   "  <Extra_download_url>http://b/x.exe</Extra_download_url>\n"
                   "  <Cnet_download_url>cnet</Cnet_download_url>\n"
                   "  <Md5_extra>md5 extra</Md5_extra>\n"
                   "  <Downloader_type>5</Downloader_type>\n"
                   "</Downloader>\n"),
              1);
    EXPECT_EQ(record.Downloader_id, 11);
    EXPECT_EQ(record.Software_id, 12);
    EXPECT_EQ(record.Site_id, 13);
    EXPECT_EQ(record.Language_id, 1033);
    EXPECT_EQ(record.Software_name, "name");
    EXPECT_EQ(record.Software_version, "2.0");
    EXPECT_EQ(record.Process_name, "p.exe");
    EXPECT_EQ(record.Install_url, "install");
    EXPECT_EQ(record.Download_url, "http://a/x.exe");
    EXPECT_EQ(record.Banner_url, "banner");
    EXPECT_EQ(record.Licensefile_url, "licence");
    EXPECT_EQ(record.Md5, "md5");
    EXPECT_EQ(record.Filesize, 5000000000);
    EXPECT_EQ(record.Extra_download_url, "http://b/x.exe");
    EXPECT_EQ(record.Cnet_download_url, "cnet");
    EXPECT_EQ(record.Md5_extra, "md5 extra");
    EXPECT_EQ(record.Downloader_type, 5);
    EXPECT_EQ(record.downloadUrls, (std::vector<std::string>{"http://a/x.exe", "http://b/x.exe"}));
}

// Names are compared with their case and only directly below the root: download_url and MD5 differ
// in case, and the Md5 inside wrap is one level too deep. Text, comments and unknown elements
// between the keys are skipped without failing the load.
TEST_F(LoadFromXml, OnlyExactNamesOfTheRootsChildrenCount) {
    EXPECT_EQ(load(configtest::namedAnswer("text<!-- note --><download_url>a</download_url>"
                                           "<MD5>b</MD5><wrap><Md5>c</Md5></wrap><Other/>")),
              1);
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::Xml);
    EXPECT_EQ(record.Download_url, "http://a/x.exe");
    EXPECT_EQ(record.Md5, "");
    EXPECT_EQ(record.downloadUrls, std::vector<std::string>{"http://a/x.exe"});
}

// The root's own name is free, and a comment may precede it. Whatever follows the first element is
// ignored, so the second Md5 does not replace "a".
TEST_F(LoadFromXml, FirstElementOfTheAnswerIsItsRoot) {
    ASSERT_EQ(load("<!-- c --><first>" + configtest::kNamingElements +
                   "<Md5>a</Md5></first><second><Md5>b</Md5></second>"),
              1);
    EXPECT_EQ(record.Md5, "a");
}

// A portal's XHTML page, or any answer without the product's name and
// address, is no configuration: the record stays as it was, not Loaded.
TEST_F(LoadFromXml, AnswersThatNameNoProductAreNotTaken) {
    for (const std::string& answer : configtest::answersNamingNoProduct()) {
        SCOPED_TRACE(answer);
        // Setting Loaded on each pass shows that a refused answer takes the state back to Empty,
        // and not merely that it was Empty from the start.
        record.state = ConfigState::Loaded;  // from an earlier load
        record.Md5 = "earlier";
        EXPECT_EQ(load(answer), 0);
        EXPECT_EQ(record.state, ConfigState::Empty);
        EXPECT_EQ(record.source, ConfigSource::None);
        EXPECT_EQ(record.Software_name, "");
        EXPECT_EQ(record.Download_url, "");
        EXPECT_EQ(record.Md5, "earlier");
        EXPECT_EQ(record.Site_id, 124);
        EXPECT_TRUE(record.downloadUrls.empty());
    }
}

// The first five answers hold no element at all. The last two hold one that is not closed
// properly: a mismatched end tag, then a missing one. The Md5 inside them is not enough to save
// the load.
TEST_F(LoadFromXml, AnswersThatAreNoDocumentLeaveTheRecordEmpty) {
    const char* answers[] = {"",
                             "   \n",
                             "not xml",
                             "<?xml version=\"1.0\"?>",
                             "<!-- only a comment -->",
                             "<r><Md5>x</r>",
                             "<r><Md5>x</Md5>"};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        record.state = ConfigState::Loaded;  // from an earlier load
        EXPECT_EQ(load(answer), 0);
        EXPECT_EQ(record.state, ConfigState::Empty);
        EXPECT_TRUE(record.downloadUrls.empty());
    }
}

TEST_F(LoadFromXml, NoAnswerLeavesTheRecordEmpty) {
    client->script({std::nullopt});
    // A failed query must clear the earlier answer. The null check below is what proves it,
    // because this text names no product and would be refused by LoadFromXml anyway.
    record.serverAnswer = "<r><Md5>stale</Md5></r>";
    record.GetDownloaderInfo();
    EXPECT_EQ(record.serverAnswer, nullptr);
    EXPECT_EQ(record.LoadFromXml(), 0);
    EXPECT_EQ(record.state, ConfigState::Empty);

    CConfigure withoutClient(135, 1033, 124, nullptr, {});
    withoutClient.GetDownloaderInfo();
    EXPECT_EQ(withoutClient.LoadFromXml(), 0);
    EXPECT_EQ(withoutClient.state, ConfigState::Empty);
}

// A number needs at least one digit to be stored. "0x1F" has one, so it gives 0 and replaces 124,
// while "abc" and a lone sign leave 124 alone. Labels differ: there, text without a number gives
// 0.
TEST_F(LoadFromXml, NumberWithoutDigitsLeavesTheFieldAsItWas) {
    struct Case {
        const char* text;
        std::int32_t siteId;
    };
    const Case cases[] = {{"", 124}, {"  ", 124},    {"abc", 124}, {"-", 124}, {"+x", 124},
                          {"7", 7},  {" 42abc", 42}, {"0x1F", 0},  {"-9", -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Put back before each case, otherwise the 7 of one case would be what the next one keeps.
        record.Site_id = 124;
        ASSERT_EQ(load(configtest::namedAnswer(std::string("<Site_id>") + c.text + "</Site_id>")),
                  1);
        EXPECT_EQ(record.Site_id, c.siteId);
    }
    record.Filesize = 99;
    ASSERT_EQ(load(configtest::namedAnswer("<Filesize/><Downloader_type>none</Downloader_type>")),
              1);
    EXPECT_EQ(record.Filesize, 99);
    EXPECT_EQ(record.Downloader_type, 3);
}

// Text fields follow another rule than numbers: a key that is present but has no text clears the
// old value. A child element such as img does not count as text.
TEST_F(LoadFromXml, TextElementWithoutTextEmptiesItsField) {
    record.Md5 = "earlier";
    record.Banner_url = "earlier";
    ASSERT_EQ(load(configtest::namedAnswer("<Md5/><Banner_url><img/></Banner_url>")), 1);
    EXPECT_EQ(record.Md5, "");
    EXPECT_EQ(record.Banner_url, "");
}

TEST_F(LoadFromXml, LaterOccurrenceOfAKeyWins) {
    ASSERT_EQ(load(configtest::namedAnswer(
                  "<Md5>first</Md5><Site_id>1</Site_id><Md5>second</Md5><Site_id>2</Site_id>")),
              1);
    EXPECT_EQ(record.Md5, "second");
    EXPECT_EQ(record.Site_id, 2);
}

TEST_F(LoadFromXml, TextIsTakenWithEntitiesResolvedAndBlanksKept) {
    // The blanks around the address are part of the value, so nothing may trim them. The entity
    // becomes a plain ampersand, and the CDATA section gives its characters unparsed.
    ASSERT_EQ(load("<r><Software_name>Oskra</Software_name>"
                   "<Download_url> http://a/x?b=1&amp;c=2 </Download_url>"
                   "<Md5><![CDATA[<raw>]]></Md5></r>"),
              1);
    EXPECT_EQ(record.Download_url, " http://a/x?b=1&c=2 ");
    EXPECT_EQ(record.Md5, "<raw>");
}

TEST_F(LoadFromXml, Utf8NamesStayAndInvalidBytesAreReplaced) {
    const std::string name = "Quornhaven Oskra \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_EQ(load("<r><Software_name>" + name +
                   "</Software_name><Download_url>http://a/x.exe</Download_url></r>"),
              1);
    EXPECT_EQ(record.Software_name, name);

    // 0xff can never occur in UTF-8, and 0xc3 opens a two-byte sequence that the bracket does not
    // continue. Each is replaced by U+FFFD (EF BF BD) and the load still succeeds.
    ASSERT_EQ(load("<r><Software_name>Oskra \xff</Software_name>"
                   "<Download_url>http://a/\xc3(.exe</Download_url></r>"),
              1);
    EXPECT_EQ(record.Software_name, "Oskra \xEF\xBF\xBD");
    EXPECT_TRUE(base::isValidUtf8(record.Download_url)) << record.Download_url;
    EXPECT_NE(record.Download_url.find("\xEF\xBF\xBD"), std::string::npos);
}

// Covers three sizes: nesting that must be refused without exhausting the stack, moderate nesting
// that must be accepted, and a large flat answer that must be read in full.
TEST_F(LoadFromXml, DeepOrHugeAnswersAreHandled) {
    const int depth = 100000;
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<a>";
    for (int i = 0; i < depth; ++i) deep += "</a>";
    EXPECT_EQ(load(deep), 0);  // beyond the parser's depth limit
    EXPECT_EQ(record.state, ConfigState::Empty);

    // Fifty levels inside Md5 hold no text, so the field is empty, and the Site_id after them is
    // still found.
    std::string nested = "<r>" + configtest::kNamingElements + "<Md5>";
    for (int i = 0; i < 50; ++i) nested += "<a>";
    for (int i = 0; i < 50; ++i) nested += "</a>";
    EXPECT_EQ(load(nested + "</Md5><Site_id>8</Site_id></r>"), 1);
    EXPECT_EQ(record.Md5, "");
    EXPECT_EQ(record.Site_id, 8);

    // 16 << 20 is 16777216 characters, so the address alone makes a 16 MiB text. The last of the
    // 100000 Site_id elements wins, which gives 99999.
    const std::string url = "http://a/" + std::string(16 << 20, 'x');
    std::string many = "<r><Software_name>Oskra</Software_name>";
    for (int i = 0; i < 100000; ++i) many += "<Site_id>" + std::to_string(i) + "</Site_id>";
    EXPECT_EQ(load(many + "<Download_url>" + url + "</Download_url></r>"), 1);
    EXPECT_EQ(record.Site_id, 99999);
    EXPECT_EQ(record.Download_url, url);
}

}  // namespace
