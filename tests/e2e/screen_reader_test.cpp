// Setup as a screen reader meets it: over AT-SPI, on the test's X display
// with an accessibility bus of the test's own. The reader finds every
// control by role and name with the states the window shows, reads the
// question box, answers it and starts the install with the controls' own
// actions, and follows the progress of the run.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "e2e/accessibility_bus.h"
#include "e2e/accessible_tree.h"
#include "e2e/scenario.h"

namespace e2e {
namespace {

// The demo package takes some seconds at this pace: the progress bar moves
// through several values on the way.
constexpr std::uint64_t kPacedRate = 400'000;
constexpr auto kReadStep = 100ms;

constexpr const char* kPress = "Press";
const std::string kButton = "push button";
const std::string kCheckBox = "check box";
const std::string kProgressBar = "progress bar";
// The English texts of the skin's language file.
const std::string kInstall = "Install Now";
const std::string kOptions = "Custom install";
const std::string kLicence = "I accept the Licence Agreement";
const std::string kFolder = "Install to";
const std::string kProgress = "Installation progress";
// Asked before any run: nothing is installed yet.
const std::string kCancelQuestion =
    "Quornhaven Oskra has not been installed yet. Do you want to exit the installer? "
    "Do you really want to exit the installer?";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The objects with the role that are shown.
std::vector<const AccessibleNode*> shownWithRole(const AccessibleNode& application,
                                                 const std::string& role) {
    std::vector<const AccessibleNode*> shown;
    for (const AccessibleNode* node : application.all(role)) {
        if (node->is("showing")) shown.push_back(node);
    }
    return shown;
}

const AccessibleNode* shown(const AccessibleNode& application, const std::string& role,
                            const std::string& name) {
    for (const AccessibleNode* node : shownWithRole(application, role)) {
        if (node->name == name) return node;
    }
    return nullptr;
}

// Nothing one can act on is read out as a bare role.
void expectEveryControlNamed(const AccessibleNode& application) {
    for (const std::string& role :
         {kButton, kCheckBox, std::string("link"), std::string("combo box"), std::string("text")}) {
        for (const AccessibleNode* node : shownWithRole(application, role))
            EXPECT_FALSE(trimmed(node->name).empty()) << "without a name: " << outline(*node);
    }
}

class ScreenReaderScenario : public Scenario {
  protected:
    ~ScreenReaderScenario() override {
        // Setup goes before the bus it talks to.
        user.reset();
    }

    void SetUp() override {
        Scenario::SetUp();
        if (IsSkipped()) return;
        if (const auto missing = AccessibilityBus::missingProgram())
            GTEST_SKIP() << *missing << "; a screen reader needs the accessibility bus";
        ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
        bus = std::make_unique<AccessibilityBus>(desktop.display());
        ASSERT_TRUE(bus->ready()) << bus->failure();
        reader = std::make_unique<ScreenReader>(bus->address());
        ASSERT_TRUE(reader->connected()) << "libatspi did not connect to " << bus->address();
        // Qt's bridge starts without asking the desktop whether a reader runs.
        addSetupEnvironment(bus->environment());
        addSetupEnvironment({{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    }

    pid_t setup() { return user->process().pid(); }

    // Setup's tree once it shows what `wanted` looks for, read until limit;
    // a failure with the last tree read otherwise.
    std::optional<AccessibleNode> waitForTree(
        const std::string& what, const std::function<bool(const AccessibleNode&)>& wanted,
        std::chrono::milliseconds limit = kStepLimit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::optional<AccessibleNode> tree;
        for (;;) {
            tree = reader->application(setup());
            if (tree && wanted(*tree)) return tree;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(kReadStep);
        }
        ADD_FAILURE() << "the reader did not meet " << what << "; Setup's tree:\n"
                      << (tree ? outline(*tree) : "(Setup is not on the accessibility bus)");
        return std::nullopt;
    }

    std::unique_ptr<AccessibilityBus> bus;
    std::unique_ptr<ScreenReader> reader;
};

TEST_F(ScreenReaderScenario, EveryControlHasItsRoleNameAndStateAndTheReaderInstallsWithThem) {
    ASSERT_TRUE(serve(kPacedRate));
    ASSERT_TRUE(startSetup());

    // The settings page with its options, opened by the reader.
    ASSERT_TRUE(waitForTree("the Custom install button", [](const AccessibleNode& tree) {
        return shown(tree, kButton, kOptions) != nullptr;
    }));
    ASSERT_TRUE(reader->act(setup(), {kButton, kOptions}, kPress));
    const auto settings = waitForTree("the folder box", [](const AccessibleNode& tree) {
        return shown(tree, "text", kFolder) != nullptr;
    });
    ASSERT_TRUE(settings);
    user->shot("settings-page");

    ASSERT_FALSE(settings->children.empty());
    const AccessibleNode& window = settings->children.front();
    EXPECT_EQ(window.role, "frame");
    EXPECT_EQ(window.name, kWindowTitle);
    EXPECT_TRUE(window.is("active")) << outline(window);

    const struct {
        std::string role;
        std::string name;
        std::vector<std::string> states;  // besides "showing"
    } controls[] = {
        {kButton, kInstall, {"focusable", "enabled"}},
        {kButton, kOptions, {"focusable"}},
        {kButton, "Browse...", {"focusable"}},
        {kButton, "Minimise", {"focusable"}},
        {kButton, "Close", {"focusable"}},
        {kCheckBox, kLicence, {"checked", "focusable"}},
        {kCheckBox, "Join the User Experience Improvement Program", {"checked", "focusable"}},
        {"link", kLicence, {"focusable"}},
        {"text", kFolder, {"editable", "focusable"}},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.role + " \"" + control.name + "\"");
        const AccessibleNode* found = shown(*settings, control.role, control.name);
        ASSERT_TRUE(found) << outline(*settings);
        for (const std::string& state : control.states)
            EXPECT_TRUE(found->is(state)) << "not " << state << ": " << outline(*found);
    }
    // On Linux Qt names a combo box by the item it shows; its label says
    // what it chooses.
    const auto combos = shownWithRole(*settings, "combo box");
    ASSERT_EQ(combos.size(), 1u) << outline(*settings);
    EXPECT_EQ(trimmed(combos.front()->name), "English") << outline(*combos.front());
    ASSERT_EQ(combos.front()->labelledBy.size(), 1u) << outline(*combos.front());
    EXPECT_EQ(trimmed(combos.front()->labelledBy.front()), "Language:");
    EXPECT_TRUE(combos.front()->is("focusable"));
    const AccessibleNode* folderBox = shown(*settings, "text", kFolder);
    ASSERT_TRUE(folderBox->text);
    EXPECT_FALSE(folderBox->text->empty()) << "the folder box reads empty";
    expectEveryControlNamed(*settings);

    // The window's close button asks first: the reader meets the question as
    // an alert of its own and answers No with the button's action.
    ASSERT_TRUE(user->pressClose());
    const auto asking = waitForTree("the cancel question", [](const AccessibleNode& tree) {
        return shown(tree, kButton, "No") != nullptr;
    });
    ASSERT_TRUE(asking);
    user->shot("cancel-question");
    const AccessibleNode* box = asking->find("alert");
    ASSERT_TRUE(box) << outline(*asking);
    EXPECT_EQ(box->name, kWindowTitle);
    EXPECT_EQ(box->description, kCancelQuestion);
    EXPECT_TRUE(box->find(kButton, "Yes")) << outline(*box);
    EXPECT_TRUE(box->find(kButton, "No")) << outline(*box);
    EXPECT_TRUE(box->find(kButton, "Close")) << outline(*box);
    expectEveryControlNamed(*asking);
    ASSERT_TRUE(reader->act(setup(), {kButton, "No"}, kPress));
    ASSERT_TRUE(waitForTree("the settings page again", [](const AccessibleNode& tree) {
        return tree.find("alert") == nullptr && shown(tree, kButton, kInstall) != nullptr;
    }));
    EXPECT_TRUE(user->process().running());

    // The folder typed and Install pressed through the reader.
    ASSERT_TRUE(reader->setText(setup(), {"text", kFolder}, installFolder().string()));
    const auto typed = waitForTree("the folder typed", [this](const AccessibleNode& tree) {
        const AccessibleNode* folder = shown(tree, "text", kFolder);
        return folder && folder->text == installFolder().string();
    });
    ASSERT_TRUE(typed);
    ASSERT_TRUE(reader->act(setup(), {kButton, kInstall}, kPress));

    // The progress bar carries the run's progress as its value.
    const auto running = waitForTree("the progress bar", [](const AccessibleNode& tree) {
        return shown(tree, kProgressBar, kProgress) != nullptr;
    });
    ASSERT_TRUE(running);
    user->shot("running-page");
    const auto runFinished = [this] {
        return !eventsAmong(site->events(), {"Download|6.ProgramFinsh"}).empty();
    };
    std::vector<double> values;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (!runFinished() && std::chrono::steady_clock::now() < deadline) {
        const auto value = reader->value(setup(), {kProgressBar, kProgress});
        if (value && (values.empty() || values.back() != *value)) values.push_back(*value);
        std::this_thread::sleep_for(kReadStep);
    }
    ASSERT_TRUE(runFinished()) << "the run did not finish";
    testing::Message seen;
    for (const double value : values) seen << value << ' ';
    EXPECT_GE(values.size(), 2u) << "values read: " << seen;
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "values read: " << seen;
    for (const double value : values) {
        EXPECT_GE(value, 0) << seen;
        EXPECT_LE(value, 100) << seen;
    }

    // The finished page. (Which control has the focus depends on the window
    // being active, which needs a window manager the test has not.)
    const auto finished = waitForTree("Start Now", [](const AccessibleNode& tree) {
        return shown(tree, kButton, "Start Now") != nullptr;
    });
    ASSERT_TRUE(finished);
    user->shot("finished-page");
    expectEveryControlNamed(*finished);
    EXPECT_EQ(reader->value(setup(), {kProgressBar, kProgress}), 100);
}

}  // namespace
}  // namespace e2e
