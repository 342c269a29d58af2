// A run that ends while the window is out of sight: the desktop
// notification in the current language, and the window brought back when
// the user picks it.
#include <thread>

#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"
#include "skin/toolkit/skin_combo.h"

namespace {

constexpr int kFrench = 5;

class RunEndNotice : public apptest::ShownWindow {
  protected:
    void SetUp() override {
        // The label of the notification's action, until every language file has it.
        harness.editSkin("language/language_french.xml", "<VerticalLayout name=\"install_page\">",
                         "<VerticalLayout name=\"accessibility\">"
                         "<Label name=\"NotifyShowText\" text=\"Afficher\" /></VerticalLayout>"
                         "<VerticalLayout name=\"install_page\">");
        restartInFrench();
    }
    void restartInFrench() {
        restart();
        window->find<skin::SkinCombo>("language_combox")->setCurrentIndex(kFrench);
        apptest::processPending();
    }
    // Ends a run as the run's thread does, a failed one with its failure form first.
    void endRun(bool failed) {
        if (failed) window->ShowFailure("Réessayer");
        window->EndRun();
        apptest::processUntil([this] { return !window->isMinimized() && window->isVisible(); });
        apptest::processPending();
    }
};

TEST_F(RunEndNotice, OnlyARunEndingOutOfSightNotifiesWithItsResultInTheCurrentLanguage) {
    enum class Left { Shown, Minimised, Hidden };
    const struct {
        Left left;
        bool failed;
        const char* body;  // empty: no notification
    } cases[] = {
        {Left::Shown, false, ""},
        {Left::Shown, true, ""},
        {Left::Minimised, false, "Installation terminée"},
        {Left::Minimised, true, "Désolé, l'installation n'a pas pu aboutir."},
        {Left::Hidden, false, "Installation terminée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.body) + (c.failed ? " failed" : ""));
        restartInFrench();
        harness.notices.clear();
        if (c.left == Left::Minimised) window->showMinimized();
        if (c.left == Left::Hidden) window->hide();
        endRun(c.failed);
        EXPECT_TRUE(window->isVisible());
        if (!*c.body) {
            EXPECT_TRUE(harness.notices.empty());
            continue;
        }
        ASSERT_EQ(harness.notices.size(), 1u);
        const platform::DesktopNotice& notice = harness.notices[0];
        EXPECT_EQ(notice.appName, "Quornhaven Oskra");
        EXPECT_EQ(notice.appIcon, "quornhaven-setup");
        EXPECT_EQ(notice.summary, "Quornhaven Oskra");
        EXPECT_EQ(notice.body, c.body);
        EXPECT_EQ(notice.desktopEntry, "quornhaven-setup");
        EXPECT_EQ(notice.actionLabel, "Afficher");
    }
}

TEST_F(RunEndNotice, PickingTheNotificationOnItsThreadBringsTheWindowBack) {
    window->showMinimized();
    endRun(false);
    ASSERT_TRUE(harness.pickNotice);
    window->showMinimized();
    std::thread listener([this] { harness.pickNotice(""); });
    listener.join();
    EXPECT_TRUE(apptest::processUntil([this] { return !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
