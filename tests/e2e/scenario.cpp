/*
 * Runs the steps every end-to-end test shares and cleans up after them. A test calls serve()
 * first, because launchSetup() dereferences the site, then startSetup() or launchSetup(), then
 * drives the user and waits for the site's events or the product's processes. All starts in one
 * scenario share a folder and one map of variables. That map carries a mark made of the folder's
 * path, by which the destructor finds processes left running and fails the test for them.
 */
#include "e2e/scenario.h"

#include <signal.h>

#include <regex>
#include <thread>

#include "platform/processes.h"
#include "support/file_text.h"
#include "support/marked_processes.h"

namespace e2e {

namespace fs = std::filesystem;

// Only tasks with the three elements in this order and nothing but whitespace between them are
// found. A file holding positions 0, 99 and 50 gives one task {0, 99, 50}; text without a match
// gives an empty list.
std::vector<SavedTask> readResumeFile(const fs::path& file) {
    static const std::regex kTask(
        "<Task>\\s*<StartPos>(\\d+)</StartPos>\\s*<EndPos>(\\d+)</EndPos>\\s*"
        "<DownloadedPos>(\\d+)</DownloadedPos>");
    const std::string text = testsupport::fileText(file);
    std::vector<SavedTask> tasks;
    for (std::sregex_iterator it(text.begin(), text.end(), kTask), end; it != end; ++it) {
        tasks.push_back({std::stoll((*it)[1]), std::stoll((*it)[2]), std::stoll((*it)[3])});
    }
    return tasks;
}

std::vector<std::string> eventsAmong(const std::vector<std::string>& events,
                                     const std::vector<std::string>& wanted) {
    std::vector<std::string> found;
    for (const auto& event : events) {
        // Cuts at the last bar, so "Download|6.ProgramFinsh|x" is compared as
        // "Download|6.ProgramFinsh". An event without a bar is compared whole.
        const std::string name = event.substr(0, event.rfind('|'));
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) found.push_back(name);
    }
    return found;
}

namespace {

// Ends the product's processes whose program lies below folder.
void endProductsBelow(const fs::path& folder) {
    // The closing slash keeps a sibling out: with folder /tmp/a, a program in /tmp/ab does not
    // match.
    const std::string below = fs::weakly_canonical(folder).string() + "/";
    for (const pid_t pid : platform::findProcessesByName(kProductProgram)) {
        std::error_code error;
        const auto program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        // The link cannot be read once the process has gone or when it belongs to someone else;
        // such a process is passed over.
        if (!error && program.string().starts_with(below)) kill(pid, SIGKILL);
    }
}

}  // namespace

// Screenshots of an earlier run of the same test are removed here, so those found afterwards come
// from this run.
Scenario::Scenario() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    m_shots = fs::path(QH_E2E_SHOTS) / test->name();
    std::error_code ignored;
    fs::remove_all(m_shots, ignored);
    m_setupEnvironment[testsupport::kMarkVariable] = m_dir.path().string();
}

Scenario::~Scenario() {
    // Setup goes first, so that the two sweeps below meet only what it left behind. m_dir is
    // destroyed after this body, so its path still resolves here.
    user.reset();
    // A product Setup started outside its process group would still run.
    endProductsBelow(m_dir.path());
    // Anything else Setup or its installer started must have ended with them.
    for (const std::string& left : testsupport::endLeftovers(m_dir.path().string()))
        ADD_FAILURE() << "still running after the scenario: " << left;
}

void Scenario::SetUp() {
    // Setup refuses to install while any copy of the product runs.
    const auto running = platform::findProcessesByName(kProductProgram);
    // The skip returns from this function alone. A derived SetUp carries on unless it checks
    // IsSkipped() itself.
    if (!running.empty()) {
        GTEST_SKIP() << kProductProgram << " is running (process " << running.front()
                     << "); the scenarios need it ended";
    }
}

bool Scenario::serve(std::uint64_t rate) {
    site = std::make_unique<DemoSite>(rate);
    if (site->started()) return true;
    ADD_FAILURE() << "no demo services with the package built with the project: " QH_DEMO_PACKAGE;
    return false;
}

bool Scenario::startSetup(const WaylandDesktop* wayland) {
    if (!launchSetup(wayland)) return false;
    if (user->waitForMainWindow()) return true;
    ADD_FAILURE() << "Setup's window did not appear";
    return false;
}

bool Scenario::launchSetup(const WaylandDesktop* wayland) {
    if (!desktop.ready()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    // Each Setup of a scenario is a process of its own; they share the
    // folders, as two starts by one user do.
    user.reset();
    // The counter gives each start its own screenshot folder, setup1, then setup2, while "user"
    // stays the same for all.
    user = std::make_unique<SetupUser>(desktop, *site, m_dir / "user",
                                       m_shots / ("setup" + std::to_string(++m_setups)), wayland);
    // Must come before launch(), which hands the variables to the new process.
    user->addEnvironment(m_setupEnvironment);
    if (user->launch()) return true;
    ADD_FAILURE() << "Setup did not start";
    return false;
}

bool Scenario::runToTheFinishedPage() {
    if (!site->waitForEvent("3.Downloading...", kStepLimit)) {
        ADD_FAILURE() << "the download did not start";
        return false;
    }
    user->shot("running-page");
    if (!site->waitForEvent("6.ProgramFinsh", kRunLimit)) {
        ADD_FAILURE() << "the run did not finish";
        return false;
    }
    // The event tells what the site received, not what the window shows; the pause gives the page
    // time to appear.
    std::this_thread::sleep_for(1s);
    user->shot("finished-page");
    return true;
}

// Looks by program name, not by folder. The list is empty when the time runs out, so callers must
// check it.
std::vector<pid_t> Scenario::waitForProduct() const {
    std::vector<pid_t> product;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (product.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        product = platform::findProcessesByName(kProductProgram);
    }
    return product;
}

void Scenario::addSetupEnvironment(const std::map<std::string, std::string>& variables) {
    // A later value replaces an earlier one and reaches only Setups launched afterwards.
    for (const auto& [name, value] : variables) m_setupEnvironment[name] = value;
}

}  // namespace e2e
