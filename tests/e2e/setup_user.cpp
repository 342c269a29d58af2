/*
 * Plays the person in front of Setup: starts the program in folders of its own, finds its windows,
 * clicks and types into them and takes screenshots. launch() comes first, then
 * waitForMainWindow(), which stores the window that clicks, keys and screenshots use when no other
 * is named. Windows are told apart by process, title and size, since the main window and the boxes
 * share a title. On Wayland the stored window is the compositor's output, so click() shifts its
 * points by the place of Setup's window inside it. The paths at the end lead tests to the files a
 * run leaves behind.
 */
#include "e2e/setup_user.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "support/file_text.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sanitizers slow the start down.
constexpr auto kWindowAppears = 60s;
constexpr auto kUiResponds = 30s;
// Gives the window time to show what a click changed before a screenshot.
constexpr auto kSettle = 500ms;
constexpr auto kPollStep = 100ms;
// Keys one after the other, as fingers press them.
constexpr auto kKeyGap = 100ms;
// Qt names its toplevel to the compositor once it maps it.
constexpr const char* kToplevelNamed = "set_app_id(";

}  // namespace

SetupUser::SetupUser(const XDesktop& desktop, const DemoSite& site, fs::path folder, fs::path shots,
                     const WaylandDesktop* wayland)
    : m_desktop(desktop),
      m_site(site),
      m_folder(std::move(folder)),
      m_shots(std::move(shots)),
      m_wayland(wayland) {}

std::map<std::string, std::string> SetupUser::environment() const {
    // One origin serves every address below, so the requests they govern reach the demo site.
    const std::string origin = m_site.origin();
    std::map<std::string, std::string> environment{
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
        // The user's own lock folder is one for all the user's processes:
        // scenarios beside other tests keep theirs apart.
        {"QH_LOCK_DIR", (m_folder / "locks").string()},
        {"LANG", "en_US.UTF-8"},
        {"LC_ALL", ""},
        {"LC_MESSAGES", ""},
    };
    if (m_wayland) {
        // No X display to fall back to: Setup shows on Wayland or not at all.
        environment.insert({{"QT_QPA_PLATFORM", "wayland"},
                            {"WAYLAND_DISPLAY", m_wayland->socket()},
                            {"WAYLAND_DEBUG", "1"},
                            {"DISPLAY", ""}});
    } else {
        environment.insert({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", m_desktop.display()}});
    }
    // Assigned last, so a test's own value replaces the default of the same name, as when a test
    // sets HOME to another user's folder.
    for (const auto& [name, value] : m_addedEnvironment) environment[name] = value;
    return environment;
}

void SetupUser::addEnvironment(const std::map<std::string, std::string>& variables) {
    for (const auto& [name, value] : variables) m_addedEnvironment[name] = value;
}

// The folders named in environment() are made before the process starts. Existing ones are kept,
// so a second start in the same folder meets the state of the first.
bool SetupUser::launch() {
    for (const char* sub : {"tmp", "home", "registry", "state", "data", "config", "locks"})
        fs::create_directories(m_folder / sub);
    fs::create_directories(m_folder / "runtime");
    // A runtime folder has to belong to its user alone, hence mode 0700 whatever the umask gave.
    fs::permissions(m_folder / "runtime", fs::perms::owner_all);
    // The environment is built at this moment; variables added later do not reach this process.
    // The protocol log is passed only on Wayland, where waitForWaylandWindow() reads it.
    m_process = std::make_unique<testsupport::ProgramProcess>(
        QH_SETUP_PATH, std::vector<std::string>{"debug"}, environment(), m_folder / "setup.out",
        m_wayland ? protocolLog() : fs::path());
    return m_process->started();
}

bool SetupUser::waitForMainWindow() {
    if (m_wayland) {
        if (!waitForWaylandWindow()) return false;
        // The compositor's own window on the X display stands in for Setup's, which X cannot see.
        m_mainWindow = m_wayland->outputWindow();
    } else {
        // Boxes share the title; the main window is the one of its width.
        const auto window =
            waitForSecondWindow(kWindowAppears, {skin::kWidth, skin::kCompactHeight});
        if (!window) return false;
        m_mainWindow = *window;
    }
    std::this_thread::sleep_for(kSettle);
    return true;
}

// Looks for the naming request in the protocol trace that WAYLAND_DEBUG turns on. Setup ending
// early stops the wait at once instead of using up the whole minute.
bool SetupUser::waitForWaylandWindow() const {
    const auto deadline = std::chrono::steady_clock::now() + kWindowAppears;
    while (std::chrono::steady_clock::now() < deadline && m_process->running()) {
        if (testsupport::fileText(protocolLog()).find(kToplevelNamed) != std::string::npos)
            return true;
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

// Takes a point relative to Setup's window. On Wayland, with that window at {100, 50} in the
// output, {20, 10} is clicked at {120, 60}. The origin depends on m_height, which must therefore
// match the height now shown.
bool SetupUser::click(Point inWindow) const {
    if (!m_wayland) return m_desktop.click(m_mainWindow, inWindow);
    const Point origin = WaylandDesktop::windowOrigin(skin::kWidth, m_height);
    return m_desktop.click(m_mainWindow, {origin.x + inWindow.x, origin.y + inWindow.y});
}

// Expects the settings page. On X the options are opened first and their growth awaited; on
// Wayland the folder box is clicked straight away. True means Install was clicked, not that the
// run has begun.
bool SetupUser::installInto(const fs::path& folder) {
    if (!m_wayland) {
        if (!click(skin::kOptionsLink) || !waitForOptions()) return false;
    }
    shot("settings-page");
    // Ctrl+A selects the folder already in the box, so the typed path replaces it rather than
    // joining it.
    if (!click(skin::kFolderEdit) || !m_desktop.key("ctrl+a") || !m_desktop.type(folder.string()))
        return false;
    std::this_thread::sleep_for(kSettle);
    // This click still needs the old height for its origin; m_height may change only after it.
    if (!click(skin::kInstall)) return false;
    // The running page and what follows it are compact.
    m_height = skin::kCompactHeight;
    return true;
}

bool SetupUser::waitForOptions() const {
    // The folder box is there once the window has grown to show the options.
    const auto deadline = std::chrono::steady_clock::now() + kUiResponds;
    for (;;) {
        const auto rect = m_desktop.geometry(m_mainWindow);
        // Waits for the exact full height, so a window still growing does not count. A failed
        // reading is simply tried again.
        if (rect && rect->height == skin::kHeightWithOptions) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    std::this_thread::sleep_for(kSettle);
    return true;
}

// Whitespace parts the presses: "Tab Return" is two, "ctrl+a" is one. An empty window name means
// the main window, and the first press that fails ends the sequence.
bool SetupUser::pressKeys(const std::string& keys, const std::string& window) const {
    if (!m_desktop.focus(window.empty() ? m_mainWindow : window)) return false;
    std::istringstream presses(keys);
    for (std::string press; presses >> press;) {
        if (!m_desktop.key(press)) return false;
        std::this_thread::sleep_for(kKeyGap);
    }
    return true;
}

bool SetupUser::typeText(const std::string& text, const std::string& window) const {
    return m_desktop.focus(window.empty() ? m_mainWindow : window) && m_desktop.type(text);
}

// The anchors ask for the whole title, so a longer one that merely contains it is left out.
std::vector<std::string> SetupUser::titledWindows() const {
    return m_desktop.windows(
        {"--pid", std::to_string(m_process->pid()), "--name", "^" + kWindowTitle + "$"});
}

// Gives the first window that is not the main one and has the wanted size. The width must be
// exact; with a size of 400 by 200, a window of 400 by 260 fits AtLeast but not Exact.
// waitForMainWindow() uses it too, before a main window is stored. Even a limit of zero gets one
// look.
std::optional<std::string> SetupUser::waitForSecondWindow(std::chrono::milliseconds limit,
                                                          Size size, Height height) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const std::string& window : titledWindows()) {
            // A window can close between the search and this reading; without a geometry it does
            // not match.
            const auto rect = m_desktop.geometry(window);
            const bool heightFits = height == Height::Exact ? rect && rect->height == size.height
                                                            : rect && rect->height >= size.height;
            if (window != m_mainWindow && rect && rect->width == size.width && heightFits) {
                std::this_thread::sleep_for(kSettle);
                return window;
            }
        }
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<std::string> SetupUser::waitForBox(std::chrono::milliseconds limit) const {
    // A box may be taller than the size given here, but not wider or narrower.
    return waitForSecondWindow(limit, skin::kBoxSize, Height::AtLeast);
}

std::optional<std::string> SetupUser::waitForSignInBox(std::chrono::milliseconds limit) const {
    return waitForSecondWindow(limit, skin::kSignInBoxSize);
}

std::optional<std::string> SetupUser::waitForWaitingWindow(std::chrono::milliseconds limit) const {
    return waitForSecondWindow(limit, skin::kWaitingWindowSize);
}

// True only when the box was clicked and then went away within kUiResponds; a click that leaves it
// open counts as a failure.
bool SetupUser::answerBox(const std::string& box, Point button) const {
    return m_desktop.click(box, button) && boxGone(box);
}

bool SetupUser::answerBoxWithKey(const std::string& box, const std::string& key) const {
    return pressKeys(key, box) && boxGone(box);
}

bool SetupUser::boxGone(const std::string& box) const {
    // The same search terms as in titledWindows(); change both together.
    return m_desktop.windowGone(
        box, {"--pid", std::to_string(m_process->pid()), "--name", "^" + kWindowTitle + "$"},
        kUiResponds);
}

void SetupUser::shot(const std::string& name, const std::string& window) const {
    // Reusing a name within one start gives the same file path, so each step needs a name of its
    // own.
    m_desktop.screenshot(window.empty() ? m_mainWindow : window, m_shots / (name + ".png"));
}

fs::path SetupUser::workPackage() const {
    // Links in the path to the temporary folder are resolved, and this works even before the
    // folder exists.
    return fs::weakly_canonical(m_folder / "tmp") / "Brevantio_oskra" /
           "Brevantio_oskra1.0.0.0.exe";
}

fs::path SetupUser::resumeFile() const {
    // The ending is added to the full name, giving "Brevantio_oskra1.0.0.0.exe.xml"; ".exe" is not
    // replaced.
    return workPackage().string() + ".xml";
}

fs::path SetupUser::setupLog() const {
    return workPackage().string() + ".log";
}

// The middle of the name varies, so the folder is searched by beginning and ending. With several
// matches, whichever the listing meets first is returned; with none, or no folder, the path is
// empty.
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
    // Lies below the XDG_DATA_HOME set in environment(); a test that overrides that variable must
    // look elsewhere.
    return m_folder / "data/applications";
}

}  // namespace e2e
