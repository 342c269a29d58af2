// A whole install by a user who has no pointer: every step reached with
// Tab, Enter and Escape, the focus given to windows as a window manager
// gives it, never a click.
#include <gmock/gmock.h>

#include <fstream>

#include "e2e/scenario.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Tab stops of the settings page, from Install: the licence check box, its
// link, the options button; with the options shown, the language and the
// folder field follow. Shift+Tab from Install wraps to the close button.
constexpr const char* kInstallToOptions = "Tab Tab Tab";
constexpr const char* kOptionsToFolder = "Tab Tab";
constexpr const char* kInstallToClose = "shift+Tab";
constexpr const char* kCloseToInstall = "Tab";

TEST_F(Scenario, AKeyboardAloneInstallsAndStartsTheProduct) {
    ASSERT_TRUE(serve());
    ASSERT_TRUE(startSetup());

    // The close button asks first; Escape answers the question as its close
    // button would, and Setup stays.
    ASSERT_TRUE(user->pressKeys(std::string(kInstallToClose) + " Return"));
    const auto question = user->waitForBox(kStepLimit);
    ASSERT_TRUE(question) << "Enter on the close button asked nothing";
    user->shot("cancel-question", *question);
    ASSERT_TRUE(user->answerBoxWithKey(*question, "Escape")) << "Escape left the box open";
    EXPECT_FALSE(user->process().wait(1s)) << "Escape on the question ended Setup";

    // The options open with Enter on their button.
    ASSERT_TRUE(user->pressKeys(std::string(kCloseToInstall) + " " + kInstallToOptions + " Return"));
    ASSERT_TRUE(user->waitForOptions()) << "Enter on the options button did not open them";
    user->shot("options-by-keyboard");

    // A folder that cannot be made: Enter in the field presses Install, and
    // Enter answers the box on its one button.
    const fs::path blocker = installFolder().parent_path() / "a-file";
    std::ofstream(blocker) << "not a folder";
    ASSERT_TRUE(user->pressKeys(std::string(kOptionsToFolder) + " ctrl+a"));
    ASSERT_TRUE(user->typeText((blocker / "apps").string()));
    ASSERT_TRUE(user->pressKeys("Return"));
    const auto pathBox = user->waitForBox(kStepLimit);
    ASSERT_TRUE(pathBox) << "Enter in the folder field did not press Install";
    user->shot("path-box", *pathBox);
    ASSERT_TRUE(user->answerBoxWithKey(*pathBox, "Return")) << "Enter left the box open";

    // The box gave the focus back to the field: a usable folder, and Enter.
    ASSERT_TRUE(user->pressKeys("ctrl+a"));
    ASSERT_TRUE(user->typeText(installFolder().string()));
    ASSERT_TRUE(user->pressKeys("Return"));
    ASSERT_TRUE(runToTheFinishedPage());
    EXPECT_TRUE(fs::exists(productFolder() / kProductProgram));

    // After the run the focus waits on Start Now.
    ASSERT_TRUE(user->pressKeys("Return"));
    ASSERT_TRUE(user->waitForWaitingWindow(kStepLimit)) << "Enter did not press Start Now";
    const std::vector<pid_t> product = waitForProduct();
    EXPECT_EQ(product.size(), 1u) << "the product did not start";
    EXPECT_EQ(user->process().wait(kRunLimit), 0);
}

}  // namespace
}  // namespace e2e
