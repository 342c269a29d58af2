// The window's start: its size and pages, the session it opens, the start
// events, and the folder edit.
#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"

namespace {

using apptest::Event;
using apptest::Harness;

// Starts the main window in a test harness and checks what a user and the event record see
// straight after the start. The first test reads the window's fixed size, its selected pages and
// the session behind it, whose product comes from a file and whose folder fills the path edit. The
// second starts two windows over one harness, because the machine facts may be sent by the first
// of them but not by the second.
TEST(MainWindowStart, ShowsTheCompactSettingsPageOverTheOpenedSession) {
    Harness harness;
    auto window = harness.start();

    EXPECT_EQ(window->size(), QSize(650, 360));
    EXPECT_EQ(window->maximumSize(), window->minimumSize());
    EXPECT_EQ(window->windowTitle(), "Quornhaven Oskra");
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
    EXPECT_EQ(window->selectedTab("page_layout"), 0);
    for (const char* hidden : {"text_fail_retry", "text_fail_advice", "img_warning"})
        EXPECT_FALSE(window->isControlVisible(hidden)) << hidden;

    const install::SetupSession& session = window->session();
    EXPECT_EQ(session.downloaderId(), 135);
    EXPECT_EQ(session.product().state, ConfigState::Loaded);
    EXPECT_EQ(session.product().source, ConfigSource::File);
    EXPECT_EQ(window->controlText("install_file_path_edit").toStdString(),
              (harness.services().session.run.folders.programFiles() / "Quornhaven").string());
    ASSERT_TRUE(harness.product);
    EXPECT_EQ(harness.product->name, "Quornhaven Oskra");
}

TEST(MainWindowStart, SendsTheStartEventsAndTheMachineFactsOncePerMachine) {
    Harness harness;
    auto first = harness.start();
    const std::vector<Event> events = harness.takeEvents();
    // The count is asserted before the indexing below, which would otherwise read past the end of
    // a shorter list.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0], (Event{"CrashRate", "Start", ""}));
    // The system's name varies between machines, so just the ending of the label is checked.
    EXPECT_EQ(events[1].category + "/" + events[1].action, "PC/SysOS");
    EXPECT_TRUE(events[1].label.ends_with(" 64bit") || events[1].label.ends_with(" 32bit"));
    EXPECT_EQ(events[2], (Event{"PC", "SysLanguage", "English_United States"}));
    EXPECT_EQ(events[3].action, "SysScreenResolution");
    EXPECT_NE(events[3].label.find('*'), std::string::npos);
    EXPECT_EQ(events[4], (Event{"Download", "1.Launch", ""}));
    EXPECT_EQ(events[5], (Event{"DownloaderInfo00", "Country", "America"}));
    EXPECT_EQ(events[6], (Event{"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}));

    // The same harness stands for the same machine: the 7 events lose the 3 of category "PC",
    // which leaves 4.
    auto second = harness.start();
    const std::vector<Event> again = harness.takeEvents();
    EXPECT_EQ(again.size(), 4u);
    EXPECT_EQ(std::count_if(again.begin(), again.end(),
                            [](const Event& e) { return e.category == "PC"; }),
              0);
}

}  // namespace
