// The record as the program log shows it.
#include <easylogging++.h>
#include <gtest/gtest.h>

#include "config_test_support.h"
#include "support/log_lines.h"

namespace {

// Checks the text printContent writes to the log. The helper starts a log capture, prints the
// record and returns the captured lines, which tests compare as a whole, so order, wording and
// number of lines all matter. The first line depends on the record's source, and the others show
// its fields.
std::vector<std::string> printed(const CConfigure& record) {
    testsupport::LogLines log;
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // has one to return.
    EXPECT_EQ(record.printContent(), 1);
    return log.lines();
}

// Empty fields keep their line, with nothing after the label. The ids already come from the
// constructor, and the heading says Nothing until a load sets the source.
TEST(PrintContent, FreshRecordComesFromNothing) {
    const CConfigure record(135, 1033, 124, nullptr, {});
    EXPECT_EQ(printed(record), (std::vector<std::string>{
                                   " Configure Load From Nothing! ",
                                   " [File ContentLength]: 0",
                                   " [Downloader Id]: 135",
                                   " [SoftWare Id]: 0",
                                   " [Site Id]: 124",
                                   " [Language Id]: 1033",
                                   " [Software Name]: ",
                                   " [Software Version]: ",
                                   " [Remote Path]: ",
                                   " [MD5 String]: ",
                                   " [Process Name]: ",
                                   " [Install Url]: ",
                                   " [Banner Url]: ",
                                   " [Licensefile Url]: ",
                                   " [Extra Download Url]: ",
                                   " [Cnet Download Url]: ",
                                   " [MD5 Extra String]: ",
                               }));
}

// Each text is different, so a line that printed the wrong field would show. Remote Path is the
// line for Download_url.
TEST(PrintContent, EveryFieldHasItsLine) {
    CConfigure record(135, 1033, 124, nullptr, {});
    configtest::Labels labels;
    labels.values = configtest::distinctLabels();
    // -1 and 255 tell signed decimal output from other forms: hexadecimal would print ff for 255,
    // and an unsigned conversion would lose the minus sign.
    labels.values["Downloader_id"] = "-1";
    labels.values["Software_id"] = "255";
    record.LoadFromFile(labels.lookup());
    EXPECT_EQ(printed(record), (std::vector<std::string>{
                                   " Configure Load From File! ",
                                   " [File ContentLength]: 5000000000",
                                   " [Downloader Id]: -1",
                                   " [SoftWare Id]: 255",
                                   " [Site Id]: 3",
                                   " [Language Id]: 4",
                                   " [Software Name]: name",
                                   " [Software Version]: version",
                                   " [Remote Path]: download",
                                   " [MD5 String]: md5",
                                   " [Process Name]: process",
                                   " [Install Url]: install",
                                   " [Banner Url]: banner",
                                   " [Licensefile Url]: licence",
                                   " [Extra Download Url]: extra",
                                   " [Cnet Download Url]: cnet",
                                   " [MD5 Extra String]: md5 extra",
                               }));
}

TEST(PrintContent, ServerRecordSaysSoAndLeavesTheLogStreamAsItWas) {
    CConfigure record(135, 1033, 124, nullptr, {});
    // Setting the source is enough to choose the heading, so no answer has to be parsed.
    record.source = ConfigSource::Xml;
    testsupport::LogLines log;
    record.printContent();
    // Logged after the record to catch stream settings left behind: a hexadecimal base would give
    // ff, a changed precision could alter 1.5, and boolalpha would print true.
    LOG(INFO) << 255 << ' ' << 1.5 << ' ' << true;
    const auto lines = log.lines();
    // Fatal, because front and back are undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), " Configure Load From XML! ");
    EXPECT_EQ(lines.back(), "255 1.5 1");
}

}  // namespace
