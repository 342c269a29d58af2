#include "e2e/x_desktop.h"

#include <signal.h>

#include <sstream>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kFirstDisplay = 140;
constexpr int kDisplaysTried = 40;
constexpr auto kServerStart = 10s;
constexpr auto kToolLimit = 10s;
constexpr auto kPollStep = 200ms;

bool displayInUse(int number) {
    const std::string n = std::to_string(number);
    return fs::exists("/tmp/.X" + n + "-lock") || fs::exists("/tmp/.X11-unix/X" + n);
}

}  // namespace

XDesktop::XDesktop() {
    for (int number = kFirstDisplay; number < kFirstDisplay + kDisplaysTried; ++number) {
        if (displayInUse(number)) continue;
        const std::string display = ":" + std::to_string(number);
        auto server = std::make_unique<testsupport::ProgramProcess>(
            "/usr/bin/Xvfb",
            std::vector<std::string>{display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
            std::map<std::string, std::string>{}, fs::path());
        const auto deadline = std::chrono::steady_clock::now() + kServerStart;
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        while (server->running() && !fs::exists(socket) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        // Another test may have taken the number meanwhile: Xvfb then ends.
        if (!server->running() || !fs::exists(socket)) continue;
        m_display = display;
        m_server = std::move(server);
        return;
    }
}

XDesktop::~XDesktop() {
    // Asked to end, Xvfb removes its lock file and socket; killed, it leaves them.
    if (!m_server) return;
    m_server->signal(SIGTERM);
    m_server->wait(kServerStart);
}

std::optional<std::string> XDesktop::xdotool(const std::vector<std::string>& arguments) const {
    if (!ready()) return std::nullopt;
    const auto result = testsupport::runProgram("/usr/bin/xdotool", arguments,
                                                {{"DISPLAY", m_display}}, kToolLimit);
    if (result.exitCode != 0) return std::nullopt;
    return result.output;
}

std::optional<std::string> XDesktop::findWindow(const std::vector<std::string>& search,
                                                std::chrono::milliseconds limit) const {
    std::vector<std::string> arguments{"search", "--all", "--onlyvisible"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (const auto found = xdotool(arguments)) {
            std::istringstream lines(*found);
            std::string window;
            if (std::getline(lines, window) && !window.empty()) return window;
        }
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool XDesktop::windowGone(const std::vector<std::string>& search,
                          std::chrono::milliseconds limit) const {
    std::vector<std::string> arguments{"search", "--all", "--onlyvisible"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        // xdotool search fails when nothing matches.
        if (!xdotool(arguments)) return true;
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::optional<Rect> XDesktop::geometry(const std::string& window) const {
    const auto text = xdotool({"getwindowgeometry", "--shell", window});
    if (!text) return std::nullopt;
    std::map<std::string, int> values;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    if (!values.contains("WIDTH") || !values.contains("HEIGHT")) return std::nullopt;
    return Rect{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

bool XDesktop::click(const std::string& window, Point at) const {
    return xdotool({"mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y),
                    "click", "1"})
        .has_value();
}

bool XDesktop::closeWindow(const std::string& window) const {
    return testsupport::runProgram(QH_WM_CLOSE, {window}, {{"DISPLAY", m_display}}, kToolLimit)
               .exitCode == 0;
}

bool XDesktop::move(const std::string& window, Point to) const {
    return xdotool({"windowmove", "--sync", window, std::to_string(to.x), std::to_string(to.y)})
        .has_value();
}

bool XDesktop::key(const std::string& keys) const {
    return xdotool({"key", keys}).has_value();
}

bool XDesktop::type(const std::string& text) const {
    return xdotool({"type", "--delay", "5", text}).has_value();
}

bool XDesktop::screenshot(const std::string& window, const fs::path& file) const {
    const auto rect = geometry(window);
    if (!rect) return false;
    fs::create_directories(file.parent_path());
    const auto result =
        testsupport::runProgram(QH_SCREENSHOT_TOOL,
                                {file.string(), std::to_string(rect->x), std::to_string(rect->y),
                                 std::to_string(rect->width), std::to_string(rect->height)},
                                {{"DISPLAY", m_display}}, kToolLimit);
    return result.exitCode == 0;
}

}  // namespace e2e
