// The skin built into the installer: every window builds and has the
// controls the installer drives by name.
#include "skin/archive/embedded_skin.h"

#include <gtest/gtest.h>

#include "skin/data/language_table.h"
#include "skin/data/layout_document.h"
#include "skin/toolkit/skin_combo.h"
#include "skin_test_support.h"

namespace {

// A failed load is reported here, yet the null pointer still goes to the caller, because gtest's
// fatal assertions need a function that returns void. A test that dereferences the package has to
// assert on it first.
std::shared_ptr<const skin::SkinPackage> embedded() {
    std::string error;
    auto package = skin::embeddedSkin(error);
    EXPECT_NE(package, nullptr) << error;
    return package;
}

// Each call makes a fresh window, so no test sees what another did to its controls. The window is
// returned even when create() fails; the layout name and the reason are then already in the test
// output.
std::unique_ptr<skintest::RecordingWindow> build(const char* layout) {
    auto window = std::make_unique<skintest::RecordingWindow>(embedded());
    std::string error;
    EXPECT_TRUE(window->create(layout, &error)) << layout << ": " << error;
    return window;
}

TEST(EmbeddedSkin, EveryWindowBuildsWithTheControlsTheInstallerNeeds) {
    const struct {
        const char* layout;
        QSize size;
        std::vector<const char*> names;
    } windows[] = {
        {"InstallMainWnd.xml",
         {650, 560},
         {"minbtn",
          "closebtn",
          "install_btn",
          "license_checkbox",
          "license_link",
          "install_setting",
          "set_layout",
          "license_text_layout",
          "license_text",
          "language_combox",
          "install_file_path_edit",
          "space_need",
          "space_free",
          "agree_improvement_checkbox",
          "page_layout",
          "text_fail_retry",
          "text_fail_advice",
          "img_warning",
          "text_startshortcut",
          "start_app",
          "backgroudlayout",
          "main_tablayout",
          "install_progress",
          "install_label",
          "image_play",
          "image_play_option1",
          "image_play_option2",
          "image_play_option3",
          "anima_text_1",
          "anima_text_2",
          "anima_text_3",
          "browser_btn",
          "install_minbtn",
          "Product_config",
          "Downloader_id",
          "Site_id",
          "Language_id",
          "Gif_duration",
          "NeedStart_flag"}},
        {"MessageBox.xml",
         {500, 190},
         {"minbtn", "closebtn", "btn_yes", "btn_no", "msg_describe", "msg_question", "iconimage"}},
        {"transWnd.xml", {320, 320}, {"foreImage", "version"}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.layout);
        const auto window = build(w.layout);
        EXPECT_EQ(window->size(), w.size);
        // One create() has to lead to exactly one initialisation, neither skipped nor repeated.
        EXPECT_EQ(window->inits, 1);
        // EXPECT rather than ASSERT, so that one run lists every missing name of the layout.
        for (const char* name : w.names) EXPECT_NE(window->control(name), nullptr) << name;
    }
}

TEST(EmbeddedSkin, TheMainWindowHoldsTheProductSettingsAndEveryLicence) {
    const auto window = build("InstallMainWnd.xml");
    const struct {
        const char* name;
        const char* text;
    } settings[] = {{"Downloader_id", "135"},
                    {"Site_id", "124"},
                    {"Language_id", "1033"},
                    {"Gif_duration", "3"},
                    {"NeedStart_flag", "1"}};
    for (const auto& s : settings) EXPECT_EQ(window->controlText(s.name), s.text) << s.name;

    for (const auto& language : skin::kLanguages) {
        // The length is passed along because a string view need not end in a null character.
        const QString name = QString::fromUtf8(
            language.licenceControl.data(), static_cast<qsizetype>(language.licenceControl.size()));
        EXPECT_NE(window->control(name), nullptr) << name.toStdString();
    }
    // A newly built window starts on the first page.
    EXPECT_EQ(window->selectedTab("main_tablayout"), 0);
}

TEST(EmbeddedSkin, TheLanguageComboMatchesTheLanguageTable) {
    const auto window = build("InstallMainWnd.xml");
    const auto* combo = window->find<skin::SkinCombo>("language_combox");
    ASSERT_NE(combo, nullptr);
    // This has to stop the test on a mismatch: the loop below uses the combo's row number as an
    // index into kLanguages, and a longer combo would read past the end of the table.
    ASSERT_EQ(combo->count(), skin::kLanguageCount);
    std::vector<int> hidden;
    for (int i = 0; i < combo->count(); ++i) {
        const auto& language = skin::kLanguages[static_cast<std::size_t>(i)];
        // Row i of the combo and entry i of the table have to be the same language, so a language
        // added, removed or moved in one needs the same change in the other.
        EXPECT_EQ(combo->itemText(i).toStdString(), language.comboText) << i;
        if (!combo->isItemVisible(i)) hidden.push_back(i);
    }
    // Hidden languages stay in the combo as invisible rows and keep their index, which is why the
    // count above still equals the whole table. The same four positions are expected of the
    // table's own visible flags in the language table test.
    EXPECT_EQ(hidden, (std::vector<int>{15, 17, 18, 19}));
    EXPECT_EQ(combo->currentIndex(), 0);
}

// The installer reacts to "itemselect" of the language combo; building must
// not look like the user choosing a language.
TEST(EmbeddedSkin, BuildingTheMainWindowRaisesNoNotifications) {
    const auto window = build("InstallMainWnd.xml");
    // Flattened to "type sender" strings, so that a failure prints which control raised what
    // instead of a bare count.
    std::vector<std::string> raised;
    for (const auto& note : window->notes)
        raised.push_back(note.type.toStdString() + " " + note.sender.toStdString());
    EXPECT_EQ(raised, std::vector<std::string>{});
}

// Counts only the direct children of the group whose tag is exactly "Label"; the comparison adds 0
// or 1 for each child. A missing group counts as 0, so it shows up as a wrong number in the
// caller.
std::size_t labelsIn(const skin::Element& language, const char* group) {
    const skin::Element* found = skin::findByName(language, group);
    if (!found) return 0;
    std::size_t labels = 0;
    for (const skin::Element& child : found->children) labels += child.tag == "Label";
    return labels;
}

TEST(EmbeddedSkin, EveryLanguageFileHasBothTextGroups) {
    const auto package = embedded();
    // The package is dereferenced in the loop, so a null one has to end the test here.
    ASSERT_NE(package, nullptr);
    for (const auto& language : skin::kLanguages) {
        // The table holds bare file names; the folder inside the package is put in front here.
        const std::string file = "language/" + std::string(language.file);
        SCOPED_TRACE(file);
        std::string error;
        const auto document = skin::loadLayout(*package, file, error);
        ASSERT_TRUE(document) << error;
        // The exact count means that a text added to one language file has to be added to all of
        // them, and this number raised.
        EXPECT_EQ(labelsIn(*document, "install_page"), 21u);
        // The shipped 28, "InstallFailDesText" for an installer that fails,
        // the two answers to whether to keep waiting for it and the close
        // question before any run.
        EXPECT_EQ(labelsIn(*document, "message_page"), 32u);
    }
}

}  // namespace
