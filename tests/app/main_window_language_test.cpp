// Languages: the start language from the user's UI language, the combo box,
// and every text of the language file applied at once.
#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"
#include "base/printf_template.h"
#include "install/language_texts.h"
#include "skin/toolkit/skin_combo.h"
#include "support/product_answer.h"

namespace {

using apptest::Event;
using apptest::Harness;

// Starts the main window in a test harness under chosen interface languages, works its language
// combo, and compares texts, layout direction, licence height and sent events with the skin's
// language files. What a test varies (interface language, configuration answer, picked folder,
// edited skin file) is set before start(), which creates the window. Taking the events empties the
// record, so a test interested in one step first discards what the start sent. This helper keeps
// the two language-related actions in their order, so other start events do not disturb the
// comparison.
std::vector<Event> languageEvents(const std::vector<Event>& events) {
    std::vector<Event> picked;
    for (const Event& e : events) {
        if (e.action == "Country" || e.action == "LanguageSetting") picked.push_back(e);
    }
    return picked;
}

TEST(MainWindowLanguage, StartLanguageFollowsTheUserInterfaceLanguage) {
    const struct {
        std::uint16_t uiLanguage;
        // The index of the combo item, which is also the index that languageText() takes, so one
        // number checks both the selection and the text.
        int language;
        std::vector<Event> events;
        Qt::LayoutDirection direction;
    } cases[] = {
        {1033,
         0,
         {{"DownloaderInfo00", "Country", "America"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}},
         Qt::LeftToRight},
        {2057,
         0,
         {{"DownloaderInfo00", "Country", "Britain"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}},
         Qt::LeftToRight},
        // Selecting a new item applies the language, then the start applies it again.
        {1041,
         1,
         {{"DownloaderInfo00", "Country", "Japan"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToJapanese"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToJapanese"}},
         Qt::LeftToRight},
        // Hindi's item is hidden: English, but the country stays India.
        {1081,
         0,
         {{"DownloaderInfo00", "Country", "India"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}},
         Qt::LeftToRight},
        {1030,
         0,
         {{"DownloaderInfo00", "Country", "Unknown--1030"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToEnglish"}},
         Qt::LeftToRight},
        {1025,
         8,
         {{"DownloaderInfo00", "Country", "Arab"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToArabic"},
          {"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToArabic"}},
         Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uiLanguage);
        // A new harness for each row keeps the events and the window of one language out of the
        // next comparison.
        Harness harness;
        harness.uiLanguage = c.uiLanguage;
        auto window = harness.start();
        EXPECT_EQ(window->find<skin::SkinCombo>("language_combox")->currentIndex(), c.language);
        EXPECT_EQ(languageEvents(harness.takeEvents()), c.events);
        EXPECT_EQ(window->layoutDirection(), c.direction);
        // The size is checked for the right-to-left row as well: mirroring the layout must not
        // change it.
        EXPECT_EQ(window->size(), QSize(650, 360));
        EXPECT_EQ(window->controlText("install_btn").toStdString(),
                  install::languageText(*harness.services().skin, "install_page", "install_btn",
                                        c.language));
    }
}

TEST(MainWindowLanguage, ChoosingGermanAppliesEveryTextAtOnce) {
    Harness harness;
    auto window = harness.start();
    // Drops the start's own language event; otherwise the exact comparison after the choice would
    // see English as well as German.
    harness.takeEvents();
    auto* combo = window->find<skin::SkinCombo>("language_combox");
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(4);  // as the user does

    EXPECT_EQ(
        harness.takeEvents(),
        (std::vector<Event>{{"DownloaderInfo00", "LanguageSetting", "ChangeLanguageToGerman"}}));
    // The licence texts differ in length, so the layout's height has to follow the language
    // together with the text.
    EXPECT_EQ(window->control("license_text_layout")->hints().height, 1655);
    EXPECT_EQ(window->controlText("license_text"), window->controlText("license_german"));

    const auto german = install::languageGroup(*harness.services().skin, 4, "install_page");
    ASSERT_TRUE(german);
    // Counts the texts really compared, since a loop that skipped all of them would otherwise
    // pass.
    int applied = 0;
    for (const auto& [key, text] : *german) {
        const QString name = QString::fromStdString(key);
        // Keys without a control of that name in this window cannot be compared. The free-space
        // text is a template shown with a number in it, so it never equals its raw entry.
        if (!window->control(name) || key == "space_free" || key == "space_need") continue;
        EXPECT_EQ(window->controlText(name).toStdString(), text) << key;
        ++applied;
    }
    // A lower bound rather than an exact number lets the language file gain texts without breaking
    // the test.
    EXPECT_GE(applied, 15);
    // The running page's label takes the German template.
    window->ShowProgress(45);
    // Lets queued updates run before the label is read.
    apptest::processPending();
    EXPECT_EQ(window->controlText("install_label").toStdString(),
              base::formatWithDouble(install::languageText(*harness.services().skin, "install_page",
                                                           "install_label", 4),
                                     45));
}

TEST(MainWindowLanguage, FreeSpaceLabelIsReformattedInTheNewLanguage) {
    Harness harness;
    // The browse button gets the harness's own folder as its answer, so the space is measured on a
    // disk that exists.
    harness.pickedFolder = QString::fromStdString(harness.dir.path().string());
    auto window = harness.start();
    apptest::click(*window, "browser_btn");
    // "Free space: 41.5GB": the measured value, kept for the next language.
    const QString english = window->controlText("space_free");
    // "Free space: " has 12 characters and "GB" has 2, so "Free space: 41.5GB" leaves "41.5".
    const QString measured = english.mid(12).chopped(2);
    ASSERT_GT(measured.toDouble(), 0.0) << english.toStdString();
    window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(5);  // French
    const std::string pattern =
        install::languageText(*harness.services().skin, "install_page", "space_free", 5);
    // Without this stop, the replace below would get npos as its position and throw.
    ASSERT_NE(pattern.find("%.1f"), std::string::npos);
    std::string expected = pattern;
    // The 4 is the length of "%.1f". Putting in the old digits as text shows that the value was
    // carried over: with "41.5" the French label must show "41.5" too.
    expected.replace(expected.find("%.1f"), 4, measured.toStdString());
    EXPECT_EQ(window->controlText("space_free").toStdString(), expected);
}

// Hindi, Malay, Swedish and Czech have hidden items: their users start in
// English; Thai's item shows.
TEST(MainWindowLanguage, HiddenItemsAreNeverSelected) {
    // The last pair expects an item other than 0, so a start that ignored the interface language
    // could not pass.
    const std::pair<std::uint16_t, int> cases[] = {
        {1081, 0}, {1086, 0}, {1053, 0}, {1029, 0}, {1054, 16}};
    for (const auto& [uiLanguage, item] : cases) {
        SCOPED_TRACE(uiLanguage);
        Harness harness;
        harness.uiLanguage = uiLanguage;
        auto window = harness.start();
        EXPECT_EQ(window->find<skin::SkinCombo>("language_combox")->currentIndex(), item);
    }
}

TEST(MainWindowLanguage, SimplifiedChineseLicenceHeightDependsOnTheChannel) {
    const struct {
        const char* site;
        int height;
    } cases[] = {{"118", 2170}, {"127", 2170}, {"124", 1265}};
    for (const auto& c : cases) {
        Harness harness;
        harness.uiLanguage = 2052;
        harness.configAnswer =
            testsupport::productAnswer(std::string("<Site_id>") + c.site + "</Site_id>");
        auto window = harness.start();
        // The height belongs to this language's licence, so the selected item is confirmed before
        // the height is compared.
        EXPECT_EQ(window->find<skin::SkinCombo>("language_combox")->currentIndex(), 2);
        EXPECT_EQ(window->control("license_text_layout")->hints().height, c.height) << c.site;
    }
}

}  // namespace

namespace {

TEST(MainWindowLanguage, AFileWithoutItsInstallTextsChangesNothing) {
    Harness harness;
    // Renames the group in the German file, so a lookup of "install_page" there finds nothing. The
    // edit comes before the start so that the window is built over the changed skin.
    harness.editSkin("language/language_german.xml", R"(name="install_page")",
                     R"(name="other_page")");
    auto window = harness.start();
    // Kept from the running window, to show that the failed switch leaves the previous text
    // instead of emptying it.
    const QString english = window->controlText("install_btn");
    window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(4);
    apptest::processPending();
    EXPECT_EQ(window->controlText("install_btn"), english);
    EXPECT_TRUE(window->isControlVisible("license_link"));
    EXPECT_TRUE(window->isControlVisible("install_setting"));
    // The licence is a control of the window, so it still changes.
    EXPECT_EQ(window->controlText("license_text"), window->controlText("license_german"));
}

}  // namespace
