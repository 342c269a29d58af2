// The window's start: size, product record, log file, start events.
#include <fstream>
#include <sstream>

#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"
#include "support/log_lines.h"

namespace {

using apptest::Event;
using apptest::Harness;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MainWindowStart, WithoutServiceUsesTheSkinConfigurationAndWritesItsLog) {
    Harness harness;
    testsupport::LogLines log;
    auto window = harness.start();

    EXPECT_EQ(window->size(), QSize(650, 360));
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->selectedTab("page_layout"), 0);
    EXPECT_EQ(window->m_nDownloaderId, 135);
    EXPECT_EQ(window->m_nGifDuration, 3);
    EXPECT_EQ(window->m_nNeedStart, 1);
    EXPECT_EQ(window->m_nSlideCount, 3);
    EXPECT_EQ(window->m_slideOptions.size(), 3u);
    EXPECT_EQ(window->m_nSlideInterval, 7000);
    EXPECT_EQ(window->m_nCloseMode, 2);
    ASSERT_TRUE(window->m_pConfig);
    EXPECT_EQ(window->m_pConfig->source, ConfigSource::File);
    EXPECT_EQ(window->m_pConfig->state, ConfigState::Loaded);
    EXPECT_EQ(window->m_pConfig->downloadUrls.size(), 2u);
    for (const char* hidden : {"text_fail_retry", "text_fail_advice", "img_warning"})
        EXPECT_FALSE(window->isControlVisible(hidden)) << hidden;

    const auto tmp = std::filesystem::canonical(harness.dir / "tmp");
    EXPECT_EQ(window->m_strDownloadDir, (tmp / "Brevantio_oskra").string());
    EXPECT_EQ(window->m_strProductFolder, "Quornhaven Oskra");
    EXPECT_EQ(window->m_strLogPath,
              (tmp / "Brevantio_oskra" / "Brevantio_oskra1.0.0.0.exe.log").string());
    EXPECT_EQ(window->m_strDefaultRoot,
              (harness.services().folders.programFiles() / "Quornhaven").string());
    EXPECT_EQ(window->controlText("install_file_path_edit").toStdString(),
              window->m_strDefaultRoot);

    // The three start lines, then the record, in this order, also in the file.
    const auto lines = log.lines();
    const auto position = [&lines](const std::string& start) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(start, 0) == 0;
        });
        return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
    };
    const int version = position(" Downloader version: ");
    const int screen = position(" Screen: ");
    const int request = position(
        " Request For Product Config -- [Downloader Id]: 135 [Site Id]: 124 [Language Id]: 1033");
    const int source = position(" Configure Load From File! ");
    EXPECT_GE(version, 0);
    EXPECT_EQ(screen, version + 1);
    EXPECT_EQ(request, screen + 1);
    EXPECT_EQ(source, request + 1);
    const std::string written = fileText(window->m_strLogPath);
    EXPECT_NE(written.find(" Configure Load From File! "), std::string::npos);
    EXPECT_NE(written.find("--[Thread]("), std::string::npos);
    EXPECT_NE(written.find(" [Remote Path]: http://download.quornhaven.com/Brevantio_oskra.exe"),
              std::string::npos);

    ASSERT_TRUE(harness.product);
    EXPECT_EQ(harness.product->siteId, 124);
    EXPECT_EQ(harness.product->name, "Quornhaven Oskra");
    EXPECT_EQ(harness.product->url, "http://download.quornhaven.com/Brevantio_oskra.exe");
}

TEST(MainWindowStart, SendsTheStartEventsAndTheMachineFactsOncePerMachine) {
    Harness harness;
    auto first = harness.start();
    const std::vector<Event> events = harness.takeEvents();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0], (Event{"CrashRate", "Start", ""}));
    EXPECT_EQ(events[1].category + "/" + events[1].action, "PC/SysOS");
    EXPECT_TRUE(events[1].label.ends_with(" 64bit") || events[1].label.ends_with(" 32bit"));
    EXPECT_EQ(events[2], (Event{"PC", "SysLanguage", "English_United States"}));
    EXPECT_EQ(events[3].action, "SysScreenResolution");
    EXPECT_NE(events[3].label.find('*'), std::string::npos);
    EXPECT_EQ(events[4], (Event{"Download", "1.Launch", ""}));
    EXPECT_EQ(events[5], (Event{"DownloaderInfo00", "Country", "America"}));
    EXPECT_EQ(events[6], (Event{"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}));

    auto second = harness.start();
    const std::vector<Event> again = harness.takeEvents();
    EXPECT_EQ(again.size(), 4u);
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const Event& e) { return e.category == "PC"; }),
              0);
}

TEST(MainWindowStart, ServerAnswerWinsOverTheSkinLabels) {
    Harness harness;
    harness.configAnswer =
        "<answer><Download_url>https://example.test/pkg/Other_name.exe</Download_url>"
        "<Software_name>Other</Software_name><Software_version>2.0</Software_version>"
        "<Extra_download_url>https://example.test/x.exe</Extra_download_url></answer>";
    testsupport::LogLines log;
    auto window = harness.start();
    EXPECT_EQ(window->m_pConfig->source, ConfigSource::Xml);
    EXPECT_TRUE(log.has(" Configure Load From XML! "));
    EXPECT_EQ(window->m_strProductFolder, "Other");
    EXPECT_TRUE(window->m_strLogPath.ends_with("/Other_name/Other_name2.0.exe.log"))
        << window->m_strLogPath;
}

TEST(MainWindowStart, HostileProductNamesStayInsideTheirFolder) {
    Harness harness;
    harness.configAnswer =
        "<a><Download_url>http://x.test/..\\..\\evil.exe</Download_url>"
        "<Software_name>../../etc</Software_name><Software_version>/../../x</Software_version>"
        "<Extra_download_url>http://x.test/y.exe</Extra_download_url></a>";
    auto window = harness.start();
    const auto tmp = std::filesystem::canonical(harness.dir / "tmp");
    const std::filesystem::path log(window->m_strLogPath);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.parent_path().parent_path(), tmp);
    EXPECT_EQ(window->m_strProductFolder.find('/'), std::string::npos);
}

TEST(MainWindowStart, WithoutAUsableFolderThereIsNoLogFile) {
    Harness harness;
    // A temp folder that another user could write is refused for the log.
    std::filesystem::create_directories(harness.dir / "tmp" / "Brevantio_oskra");
    std::filesystem::permissions(harness.dir / "tmp" / "Brevantio_oskra",
                                 std::filesystem::perms::all);
    auto window = harness.start();
    EXPECT_TRUE(window->m_strDownloadDir.empty());
    EXPECT_TRUE(window->m_strLogPath.empty());
    EXPECT_EQ(window->m_strProductFolder, "Quornhaven Oskra");
    EXPECT_FALSE(std::filesystem::exists(harness.dir / "tmp" / "Brevantio_oskra" /
                                         "Brevantio_oskra1.0.0.0.exe.log"));
}

}  // namespace

namespace {

TEST(MainWindowStart, CountsTheSlideshowDotsOfItsSkin) {
    Harness harness;
    harness.editSkin("installrunning.xml", R"(<Option name="image_play_option3")",
                     R"(<Option name="image_play_third")");
    auto window = harness.start();
    EXPECT_EQ(window->m_slideOptions.size(), 2u);
}

TEST(MainWindowStart, AnInstallerProductDownloadsIntoItsWorkFolder) {
    Harness harness;
    auto window = harness.start();
    std::string workFolder;
    ASSERT_TRUE(window->PrepareDownloadFolder(workFolder));
    EXPECT_EQ(workFolder, window->m_strDownloadDir + "/");
}

}  // namespace
