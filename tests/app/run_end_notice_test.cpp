// A run that ends while the window is out of sight: the desktop
// notification in the current language, and the window brought back when
// the user picks it.
#include <thread>

#include "app/install_ui_main_wnd.h"
#include "app_test_support.h"
#include "skin/toolkit/skin_combo.h"
#include "support/key_presses.h"

namespace {

constexpr int kFrench = 5;

class RunEndNotice : public apptest::ShownWindow {
  protected:
    void SetUp() override { restartInFrench(); }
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

// Wayland keeps minimising to the compositor: a window the user has left
// for another is out of sight; the active one is not.
TEST_F(RunEndNotice, OnWaylandAWindowLeftForAnotherIsOutOfSight) {
    harness.windowSystem = app::WindowSystem::Wayland;
    QWidget other;
    for (const bool leftForOther : {true, false}) {
        SCOPED_TRACE(leftForOther);
        restartInFrench();
        harness.notices.clear();
        testsupport::activate(leftForOther ? other : static_cast<QWidget&>(*window));
        ASSERT_EQ(window->isActiveWindow(), !leftForOther);
        endRun(false);
        EXPECT_EQ(harness.notices.size(), leftForOther ? 1u : 0u);
    }
}

}  // namespace
