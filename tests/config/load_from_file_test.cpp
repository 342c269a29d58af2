// The record from the skin's configuration labels, and what a reset keeps.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "config_test_support.h"

namespace {
using configtest::Labels;

// Checks how a CConfigure record is filled from the skin's labels and which fields Reset empties.
// The fixture pairs a record without a service client with a Labels table. Tests edit the table,
// pass its lookup to LoadFromFile and compare the record's fields, so no query is involved.
// LoadFromFile replaces what the record held, including the ids from its constructor, and builds
// downloadUrls from the two address fields. The Reset test stands outside the fixture because it
// sets the fields by hand.
class LoadFromFile : public ::testing::Test {
  protected:
    // The null client and empty folder suffice here, since these tests call neither the service
    // query nor its trace.
    CConfigure record{
        configtest::kDownloaderId, configtest::kLanguageId, configtest::kSiteId, nullptr, {}};
    Labels labels;
};

TEST_F(LoadFromFile, ShippedLabelsFillTheRecord) {
    EXPECT_EQ(record.LoadFromFile(labels.lookup()), 1);
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::File);
    EXPECT_EQ(record.Downloader_id, 135);
    EXPECT_EQ(record.Software_id, 0);
    EXPECT_EQ(record.Site_id, 124);
    EXPECT_EQ(record.Language_id, 1033);
    EXPECT_EQ(record.Downloader_type, 3);
    EXPECT_EQ(record.Filesize, 0);
    EXPECT_EQ(record.Software_name, "Quornhaven Oskra");
    EXPECT_EQ(record.Software_version, "1.0.0.0");
    EXPECT_EQ(record.Process_name, "NetFrameCheck.exe");
    EXPECT_EQ(record.Download_url, "http://download.quornhaven.com/Brevantio_oskra.exe");
    EXPECT_EQ(record.Extra_download_url,
              "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.exe");
    EXPECT_EQ(record.downloadUrls,
              (std::vector<std::string>{
                  "http://download.quornhaven.com/Brevantio_oskra.exe",
                  "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.exe"}));
}

// The values differ from each other, so two labels read into each other's fields would fail here.
// The count of 16 means one lookup for each of the sixteen fields checked. Downloader_type has no
// label, so a new label must raise this count and the one in the loading order test.
TEST_F(LoadFromFile, EveryLabelReachesItsOwnField) {
    labels.values = configtest::distinctLabels();
    record.LoadFromFile(labels.lookup());
    EXPECT_EQ(record.Downloader_id, 1);
    EXPECT_EQ(record.Software_id, 2);
    EXPECT_EQ(record.Site_id, 3);
    EXPECT_EQ(record.Language_id, 4);
    EXPECT_EQ(record.Software_name, "name");
    EXPECT_EQ(record.Software_version, "version");
    EXPECT_EQ(record.Process_name, "process");
    EXPECT_EQ(record.Install_url, "install");
    EXPECT_EQ(record.Download_url, "download");
    EXPECT_EQ(record.Extra_download_url, "extra");
    EXPECT_EQ(record.Banner_url, "banner");
    EXPECT_EQ(record.Licensefile_url, "licence");
    EXPECT_EQ(record.Md5, "md5");
    EXPECT_EQ(record.Filesize, 5000000000);  // above 4 GiB
    EXPECT_EQ(record.Md5_extra, "md5 extra");
    EXPECT_EQ(record.Cnet_download_url, "cnet");
    EXPECT_EQ(*labels.asked, 16);
}

TEST_F(LoadFromFile, OnlyUrlsThatAreSetAreOffered) {
    struct Case {
        const char* name;
        const char* download;
        const char* extra;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"both", "http://a/x.exe", "http://b/x.exe", {"http://a/x.exe", "http://b/x.exe"}},
        {"extra only", "", "http://b/x.exe", {"http://b/x.exe"}},
        {"main only", "http://a/x.exe", "", {"http://a/x.exe"}},
        {"none", "", "", {}},
    };
    // The record is shared by the cases, so their order matters: "both" leaves two addresses
    // behind, and "extra only" must then give one, not three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        labels.values["Download_url"] = c.download;
        labels.values["Extra_download_url"] = c.extra;
        record.LoadFromFile(labels.lookup());
        EXPECT_EQ(record.downloadUrls, c.urls);  // a second load starts afresh
    }
}

// A missing label is not an error: the load still returns 1 and ends Loaded. The ids fall to 0
// instead of keeping 135, 1033 and 124, and earlier values do not survive, so Downloader_type goes
// from 5 back to 3.
TEST_F(LoadFromFile, MissingLabelsLeaveFieldsEmptyAndIdsZero) {
    labels.values.clear();
    record.Downloader_type = 5;
    record.Md5_extra = "earlier";
    EXPECT_EQ(record.LoadFromFile(labels.lookup()), 1);
    EXPECT_EQ(record.state, ConfigState::Loaded);
    EXPECT_EQ(record.source, ConfigSource::File);
    EXPECT_EQ(record.Downloader_id, 0);
    EXPECT_EQ(record.Site_id, 0);
    EXPECT_EQ(record.Language_id, 0);
    EXPECT_EQ(record.Downloader_type, 3);
    EXPECT_EQ(record.Software_name, "");
    EXPECT_EQ(record.Extra_download_url, "");
    EXPECT_EQ(record.Md5_extra, "");
    EXPECT_TRUE(record.downloadUrls.empty());
}

TEST_F(LoadFromFile, InvalidUtf8InALabelIsReplaced) {
    labels.values["Software_name"] = "Oskra \xff\xfe";
    labels.values["Download_url"] = "http://a/\xc3(.exe";
    record.LoadFromFile(labels.lookup());
    EXPECT_EQ(record.Software_name, "Oskra \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(base::isValidUtf8(record.Download_url)) << record.Download_url;
    // The size is asserted first because indexing an empty vector is undefined. The second address
    // is the shipped extra one, which this test leaves in place.
    ASSERT_EQ(record.downloadUrls.size(), 2u);
    EXPECT_EQ(record.downloadUrls[0], record.Download_url);
}

// Reset separates what describes the product from what is kept across loads. The ids given to the
// constructor, the type and the three extra texts stay, while Software_id returns to 0.
TEST(ResetRecord, EmptiesTheProductButKeepsIdsAndExtras) {
    CConfigure record(135, 1033, 124, nullptr, {});
    record.state = ConfigState::Loaded;
    record.source = ConfigSource::Xml;
    record.Filesize = 7;
    record.Software_id = 9;
    record.Downloader_type = 5;
    for (std::string* text :
         {&record.Software_name, &record.Software_version, &record.Download_url, &record.Md5,
          &record.Process_name, &record.Install_url, &record.Banner_url, &record.Licensefile_url,
          &record.Extra_download_url, &record.Md5_extra, &record.Cnet_download_url}) {
        *text = "set";
    }
    record.downloadUrls = {"set"};

    record.Reset();
    EXPECT_EQ(record.state, ConfigState::Empty);
    EXPECT_EQ(record.source, ConfigSource::None);
    EXPECT_EQ(record.Filesize, 0);
    EXPECT_EQ(record.Software_id, 0);
    // This list is three fields shorter than the one above, as the extras are kept. After a reset
    // Extra_download_url can therefore be set while downloadUrls is empty, until the next load
    // rebuilds the list.
    for (const std::string* text :
         {&record.Software_name, &record.Software_version, &record.Download_url, &record.Md5,
          &record.Process_name, &record.Install_url, &record.Banner_url, &record.Licensefile_url}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_TRUE(record.downloadUrls.empty());
    EXPECT_EQ(record.Downloader_id, 135);
    EXPECT_EQ(record.Language_id, 1033);
    EXPECT_EQ(record.Site_id, 124);
    EXPECT_EQ(record.Downloader_type, 5);
    EXPECT_EQ(record.Extra_download_url, "set");
    EXPECT_EQ(record.Md5_extra, "set");
    EXPECT_EQ(record.Cnet_download_url, "set");
}

}  // namespace
