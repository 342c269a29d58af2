// The boxes in every language, with their longest texts: nothing is cut off
// at its end or its bottom, and Arabic reads from the right. The lines that
// name a folder and why it cannot be used, and the box that carries them.
#include <QLabel>
#include <QWidget>

#include "app/cause_line.h"
#include "app/install_ui_main_wnd.h"
#include "app/message_box_wnd.h"
#include "app/proxy_sign_in_wnd.h"
#include "app_test_support.h"
#include "install/language_texts.h"
#include "skin/data/language_table.h"
#include "skin/toolkit/reading_order.h"

namespace {

// Index of Arabic in the skin's language list, the one language here expected to run from right to
// left.
constexpr int kArabic = 8;

// Checks that each named label has a text, lies whole within the box and is large enough for its
// text. The names must belong to QLabel controls; a missing or different control ends the helper
// at once, leaving the later names unchecked.
void expectTextsWhole(const skin::SkinWindow& box, std::initializer_list<const char*> texts) {
    for (const char* name : texts) {
        SCOPED_TRACE(name);
        const skin::SkinControl* control = box.control(name);
        ASSERT_TRUE(control);
        const auto* label = dynamic_cast<const QLabel*>(control->widget());
        ASSERT_TRUE(label);
        EXPECT_FALSE(control->text().isEmpty());
        EXPECT_TRUE(skin::isShownWhole(*label, box));
        // A wrapped label fills its width and loses lines at the bottom, so its height is compared
        // with what the text needs at that width: at 200 pixels wide, a text that needs 48 pixels
        // of height fails in a label 32 high.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else {
            // A single line can also lose its end, so both width and height count here.
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_GE(label->height(), label->sizeHint().height());
        }
    }
}

void expectDirection(const QWidget& box, int language) {
    EXPECT_EQ(box.layoutDirection(), language == kArabic ? Qt::RightToLeft : Qt::LeftToRight);
}

// Runs each test once per language index. services is built from harness and its functions point
// back into it, so harness has to be declared first and outlive it.
class BoxLanguages : public testing::TestWithParam<int> {
  protected:
    apptest::Harness harness;
    app::WindowServices services = harness.services();
};

TEST_P(BoxLanguages, AMessageBoxWithTheLongestCauseLine) {
    // The long certificate name is there to stretch the cause line.
    const base::NetworkFailure untrusted{base::NetworkCause::CertificateUntrusted, 0,
                                         "Quornhaven Example Root Certificate Authority 2"};
    MessageBoxWnd box(services, install::MessageKind::InstallTimedOut, GetParam(), untrusted);
    ASSERT_TRUE(box.Create());
    box.show();
    apptest::processPending();
    expectDirection(box, GetParam());
    expectTextsWhole(box, {"msg_describe", "msg_cause"});
}

// The folder's line in the path error box, the longest of its reasons.
TEST_P(BoxLanguages, APathErrorBoxWithTheLongestFolderLine) {
    using platform::FolderRefusal;
    const std::string folder = "/home/alexandra/.cache/quornhaven/tmp/Brevantio_oskra";
    QString longest;
    // FolderRefusal::None is left out: its line is empty and could not contain the folder.
    for (const FolderRefusal reason :
         {FolderRefusal::OtherOwner, FolderRefusal::OpenToOthers, FolderRefusal::NoPrograms,
          FolderRefusal::CannotCreate, FolderRefusal::NotAFolder, FolderRefusal::Denied,
          FolderRefusal::NameTooLong, FolderRefusal::ReadOnly}) {
        const QString line = app::folderLine(*services.skin, folder, reason, GetParam());
        EXPECT_TRUE(line.contains(QString::fromStdString(folder))) << line.toStdString();
        // Longest by number of characters, not by drawn width; of two equally long lines the first
        // is kept. The winner can differ from language to language.
        if (line.size() > longest.size()) longest = line;
    }
    // The full-disk line can appear in the same place as the folder lines, so it competes with
    // them for the longest.
    const QString space = app::spaceLine(*services.skin, folder, GetParam());
    EXPECT_TRUE(space.contains(QString::fromStdString(folder))) << space.toStdString();
    if (space.size() > longest.size()) longest = space;
    MessageBoxWnd box(services, install::MessageKind::PathError, GetParam(), longest);
    ASSERT_TRUE(box.Create());
    box.show();
    apptest::processPending();
    expectDirection(box, GetParam());
    expectTextsWhole(box, {"msg_describe", "msg_cause"});
}

// The close question is whole in its text before a run and during one.
TEST_P(BoxLanguages, TheCloseQuestionInBothMoments) {
    // Each pass has a box of its own, destroyed before the next, since the question may differ
    // once a run has started.
    for (const bool runStarted : {false, true}) {
        SCOPED_TRACE(runStarted ? "during a run" : "before a run");
        MessageBoxWnd box(services, app::cancelQuestion(runStarted), GetParam());
        ASSERT_TRUE(box.Create());
        box.show();
        apptest::processPending();
        EXPECT_FALSE(box.controlText("msg_describe").isEmpty());
        expectTextsWhole(box, {"msg_describe"});
    }
}

// The keep-waiting question is whole in its text, and both answers fit their
// buttons.
TEST_P(BoxLanguages, TheKeepWaitingQuestionWithItsTwoButtons) {
    // Built without a cause, unlike the box with the certificate, so only the description is
    // checked.
    MessageBoxWnd box(services, install::MessageKind::InstallTimedOut, GetParam());
    ASSERT_TRUE(box.Create());
    box.show();
    apptest::processPending();
    expectDirection(box, GetParam());
    expectTextsWhole(box, {"msg_describe"});
    for (const char* name : {"btn_yes", "btn_no"}) {
        SCOPED_TRACE(name);
        const QWidget* button = box.control(name)->widget();
        const QString text = box.controlText(name);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(skin::isShownWhole(*button, box));
        // Measured in the button's own font: a text 90 pixels wide fails on a button of 84. The
        // comparison is with the full width of the button, with no allowance for a margin.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(text), button->width());
    }
}

// AfterRefusal makes the box carry its extra line, "signin_refused", so this is the fuller of the
// two sign-in boxes.
TEST_P(BoxLanguages, TheSignInBoxAfterARefusal) {
    ProxySignInWnd box(
        services.skin, GetParam(),
        {"proxy.branch-office.example.com:3128", base::SignInRequest::AfterRefusal, "alice"});
    ASSERT_TRUE(box.Create());
    box.show();
    apptest::processPending();
    expectDirection(box, GetParam());
    expectTextsWhole(
        box, {"signin_text", "signin_refused", "signin_user_label", "signin_password_label"});
    // The two fields are not labels and would fail the QLabel check in expectTextsWhole, so only
    // their place in the box is checked.
    for (const char* field : {"signin_user", "signin_password"})
        EXPECT_TRUE(skin::isShownWhole(*box.control(field)->widget(), box)) << field;
}

// Each reason has its own words; a folder's name never acts as a template.
TEST(FolderLine, NamesTheFolderAndWhy) {
    using platform::FolderRefusal;
    apptest::Harness harness;
    const app::WindowServices services = harness.services();
    const struct {
        FolderRefusal reason;
        QString line;
    } cases[] = {
        {FolderRefusal::None, ""},
        {FolderRefusal::OtherOwner,
         "Setup cannot use the folder /x %s: it belongs to another user."},
        {FolderRefusal::OpenToOthers,
         "Setup cannot use the folder /x %s: other users can change it."},
        {FolderRefusal::NoPrograms,
         "Setup cannot use the folder /x %s: programs cannot run there."},
        {FolderRefusal::NotAFolder,
         "Setup cannot use the folder /x %s: something that is not a folder is in its place."},
        {FolderRefusal::CannotCreate, "Setup cannot use the folder /x %s: it cannot be created."},
        {FolderRefusal::Denied, "Setup cannot use the folder /x %s: permission denied."},
        {FolderRefusal::NameTooLong, "Setup cannot use the folder /x %s: its name is too long."},
        {FolderRefusal::ReadOnly,
         "Setup cannot use the folder /x %s: its file system is read-only."},
    };
    // The folder is called "/x %s" so that a name used as a template would show: were the finished
    // line filled in a second time, the %s inside the name would be replaced and the comparison
    // would fail. Language 0 gives the English lines.
    for (const auto& c : cases) {
        EXPECT_EQ(app::folderLine(*services.skin, "/x %s", c.reason, 0), c.line)
            << static_cast<int>(c.reason);
    }
    EXPECT_EQ(app::spaceLine(*services.skin, "/x %s", 0),
              "There is not enough free space on the disk that holds /x %s.");
}

// The run's view: the path error box with the folder's line, closed before
// the run goes on.
class FolderBox : public apptest::ShownWindow {};

TEST_F(FolderBox, TheWindowShowsThePathErrorWithTheFolderLine) {
    // Set by the function below, which runs inside the modal box. The check after
    // ShowFolderFailure therefore also proves that the call did not return before the box had been
    // shown and closed.
    bool seen = false;
    apptest::whenBoxShows([&](MessageBoxWnd& box) {
        seen = true;
        // The description is compared with the skin's own text for the kind, so rewording the skin
        // does not break the test; the cause line is spelled out, since its wording is what is
        // tested.
        EXPECT_EQ(box.controlText("msg_describe").toStdString(),
                  install::languageText(window->package(), "message_page", "PathErrorDesText", 0));
        EXPECT_EQ(box.controlText("msg_cause"),
                  "Setup cannot use the folder /home/u/.cache/quornhaven/tmp: it belongs to "
                  "another user.");
        EXPECT_TRUE(box.isControlVisible("msg_cause"));
        // Closes the box; until then ShowFolderFailure does not return.
        apptest::click(box, "btn_yes");
    });
    window->ShowFolderFailure("/home/u/.cache/quornhaven/tmp", platform::FolderRefusal::OtherOwner);
    EXPECT_TRUE(seen);
}

// A full disk is named on the box of its kind.
TEST_F(FolderBox, TheWindowShowsTheFullDiskOnTheBoxOfItsKind) {
    const std::pair<install::MessageKind, const char*> kinds[] = {
        {install::MessageKind::NoEnoughSpace, "NoEnoughSpaceDesText"},
        {install::MessageKind::InstallFailed, "InstallFailDesText"},
    };
    for (const auto& [kind, description] : kinds) {
        // Starts at false for each kind, so a box seen for the first cannot stand in for one
        // missing for the second.
        bool seen = false;
        apptest::whenBoxShows([&](MessageBoxWnd& box) {
            seen = true;
            EXPECT_EQ(box.controlText("msg_describe").toStdString(),
                      install::languageText(window->package(), "message_page", description, 0));
            EXPECT_EQ(box.controlText("msg_cause"),
                      "There is not enough free space on the disk that holds /opt/Quornhaven "
                      "Oskra.");
            apptest::click(box, "btn_yes");
        });
        // Both kinds get the same folder and must show the same cause line; only the description
        // changes with the kind.
        window->ShowSpaceFailure(kind, "/opt/Quornhaven Oskra");
        EXPECT_TRUE(seen) << description;
    }
}

// The end of Range is not included, so the indexes run from 0 to kLanguageCount - 1, one for each
// entry of the table.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, BoxLanguages, testing::Range(0, skin::kLanguageCount),
                         [](const testing::TestParamInfo<int>& info) {
                             // Names each run after its language file, cut at the first dot,
                             // because a test name may hold only letters, digits and underscores.
                             // The names must also differ from each other, or the suite is
                             // refused.
                             std::string file(skin::kLanguages[info.param].file);
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
