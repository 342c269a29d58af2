#include "e2e/setup_user.h"

#include <map>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sanitizers slow the start down.
constexpr auto kWindowAppears = 60s;
constexpr auto kUiResponds = 30s;
constexpr int kHeightWithOptions = 560;
// Gives the window time to show what a click changed before a screenshot.
constexpr auto kSettle = 500ms;

}  // namespace

SetupUser::SetupUser(const XDesktop& desktop, const DemoSite& site, fs::path folder, fs::path shots)
    : m_desktop(desktop), m_site(site), m_folder(std::move(folder)), m_shots(std::move(shots)) {}

bool SetupUser::start() {
    for (const char* sub : {"tmp", "home", "registry", "state", "data", "config"})
        fs::create_directories(m_folder / sub);
    fs::create_directories(m_folder / "runtime");
    fs::permissions(m_folder / "runtime", fs::perms::owner_all);
    const std::string origin = m_site.origin();
    const std::map<std::string, std::string> environment{
        {"DISPLAY", m_desktop.display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"QH_USERLOG_ORIGIN", origin},
        {"QH_WEBSITE_ORIGIN", origin},
        {"QH_GEO_URL", origin + "/geo.csv"},
        {"QH_COLLECT_URL", origin + "/collect"},
        {"QH_EXCEPTION_URL", origin + "/api/exception/send"},
        {"QH_TRACKING_ID", "UA-00000000-1"},
        {"QH_TRUST_ANCHORS", QH_DEMO_TRUST_ANCHORS},
        {"QH_REGISTRY_DIR", registryFolder().string()},
        {"TMPDIR", (m_folder / "tmp").string()},
        {"HOME", (m_folder / "home").string()},
        {"XDG_STATE_HOME", (m_folder / "state").string()},
        {"XDG_DATA_HOME", (m_folder / "data").string()},
        {"XDG_CONFIG_HOME", (m_folder / "config").string()},
        {"XDG_RUNTIME_DIR", (m_folder / "runtime").string()},
        {"LANG", "en_US.UTF-8"},
        {"LC_ALL", ""},
        {"LC_MESSAGES", ""},
    };
    m_process = std::make_unique<testsupport::ProgramProcess>(
        QH_SETUP_PATH, std::vector<std::string>{"debug"}, environment, m_folder / "setup.out");
    if (!m_process->started()) return false;
    const auto window = m_desktop.findWindow(
        {"--pid", std::to_string(m_process->pid()), "--name", "^" + kProductFolderName + "$"},
        kWindowAppears);
    if (!window) return false;
    m_mainWindow = *window;
    std::this_thread::sleep_for(kSettle);
    return true;
}

bool SetupUser::installInto(const fs::path& folder) {
    if (!m_desktop.click(m_mainWindow, skin::kOptionsLink)) return false;
    // The folder box is there once the window has grown to show the options.
    const auto deadline = std::chrono::steady_clock::now() + kUiResponds;
    for (;;) {
        const auto rect = m_desktop.geometry(m_mainWindow);
        if (rect && rect->height == kHeightWithOptions) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(kSettle);
    shot("settings-page");
    if (!m_desktop.click(m_mainWindow, skin::kFolderEdit) || !m_desktop.key("ctrl+a") ||
        !m_desktop.type(folder.string()))
        return false;
    std::this_thread::sleep_for(kSettle);
    return m_desktop.click(m_mainWindow, skin::kInstall);
}

bool SetupUser::pressClose() const {
    return m_desktop.click(m_mainWindow, skin::kClose);
}

std::optional<std::string> SetupUser::waitForBox(std::chrono::milliseconds limit) const {
    auto box = m_desktop.findWindow(
        {"--pid", std::to_string(m_process->pid()), "--name", "^MSGUIDemo$"}, limit);
    if (box) std::this_thread::sleep_for(kSettle);
    return box;
}

bool SetupUser::answerBox(const std::string& box, Point button) const {
    return m_desktop.click(box, button) &&
           m_desktop.windowGone(
               {"--pid", std::to_string(m_process->pid()), "--name", "^MSGUIDemo$"}, kUiResponds);
}

void SetupUser::shot(const std::string& name, const std::string& window) const {
    m_desktop.screenshot(window.empty() ? m_mainWindow : window, m_shots / (name + ".png"));
}

fs::path SetupUser::workPackage() const {
    return fs::weakly_canonical(m_folder / "tmp") / "Brevantio_oskra" /
           "Brevantio_oskra1.0.0.0.exe";
}

fs::path SetupUser::resumeFile() const {
    return workPackage().string() + ".xml";
}

fs::path SetupUser::setupLog() const {
    return workPackage().string() + ".log";
}

fs::path SetupUser::installerLog() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(m_folder / "tmp", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kProductFolderName + "_Setup_") && name.ends_with(".log"))
            return entry.path();
    }
    return {};
}

fs::path SetupUser::applicationsFolder() const {
    return m_folder / "data/applications";
}

}  // namespace e2e
