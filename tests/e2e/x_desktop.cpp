/*
 * Starts a private Xvfb server and acts on it by running small command-line tools, each with
 * DISPLAY set to that server. The constructor learns the display number through a pipe and keeps
 * the server only once the number has arrived, which is what ready() tests. Window ids travel as
 * the text xdotool prints, from the searches into the calls that click, move or photograph.
 * Searches that wait poll until a deadline, and a tool that fails shows up as an empty result or
 * false.
 */
#include "e2e/x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Also how long the destructor waits for Xvfb to end.
constexpr auto kServerStart = 10s;
constexpr auto kToolLimit = 10s;
constexpr auto kPollStep = 200ms;

// The display number Xvfb writes to fd once it accepts clients; -1 when it
// writes none within the limit.
int readDisplayNumber(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kServerStart;
    // The number may arrive in pieces, so only the newline shows it is complete: "1" followed by
    // "07\n" is display 107.
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // The remaining time is worked out anew each round, so several short reads can't stretch
        // the limit. A timeout and a poll error both end here.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1)
            return -1;
        char buffer[16];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Zero means the writing end is closed everywhere, as when Xvfb exits without writing a
        // number.
        if (got <= 0) return -1;
        text.append(buffer, static_cast<size_t>(got));
    }
    return std::atoi(text.c_str());
}

// xdotool's search for visible windows meeting all the options given.
std::vector<std::string> searchArguments(const std::vector<std::string>& search) {
    std::vector<std::string> arguments{"search", "--all", "--onlyvisible"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    return arguments;
}

}  // namespace

XDesktop::XDesktop() {
    // Xvfb picks a free display itself and says which: no race with other
    // tests starting theirs. Only the writing end reaches it. Without a reset
    // when its last client leaves (a Setup killed on purpose), the next
    // Setup never meets a server that is starting over.
    int fds[2];
    // Both ends start as close-on-exec; the next call clears that flag on the writing end alone,
    // so that Xvfb inherits it under the same number that -displayfd names.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFD, 0);
    auto server = std::make_unique<testsupport::ProgramProcess>(
        "/usr/bin/Xvfb",
        std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1920x1080x24", "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::string>{}, fs::path());
    // With this copy still open, the read would never see end of file if Xvfb died, and would wait
    // out the whole limit.
    close(fds[1]);
    const int number = server->started() ? readDisplayNumber(fds[0]) : -1;
    close(fds[0]);
    // The local server object is dropped here and m_server stays null, so ready() is false.
    if (number < 0) return;
    m_display = ":" + std::to_string(number);
    m_server = std::move(server);
}

XDesktop::~XDesktop() {
    // Asked to end, Xvfb removes its lock file and socket; killed, it leaves them.
    if (!m_server) return;
    m_server->signal(SIGTERM);
    m_server->wait(kServerStart);
}

// The common path for xdotool calls: the tool's output, or nothing when there is no server or the
// exit code isn't zero.
std::optional<std::string> XDesktop::xdotool(const std::vector<std::string>& arguments) const {
    if (!ready()) return std::nullopt;
    const auto result = testsupport::runProgram("/usr/bin/xdotool", arguments,
                                                {{"DISPLAY", m_display}}, kToolLimit);
    if (result.exitCode != 0) return std::nullopt;
    return result.output;
}

std::optional<std::string> XDesktop::findWindow(const std::vector<std::string>& search,
                                                std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The search runs before the deadline is checked, so even a limit of zero looks once. A miss
    // is followed by one pause before returning.
    do {
        const auto found = windows(search);
        if (!found.empty()) return found.front();
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// One window id per output line. An empty list stands for no match as well as for an xdotool call
// that failed.
std::vector<std::string> XDesktop::windows(const std::vector<std::string>& search) const {
    std::vector<std::string> found;
    // xdotool search fails when nothing matches.
    std::istringstream lines(xdotool(searchArguments(search)).value_or(""));
    for (std::string window; std::getline(lines, window);) {
        if (!window.empty()) found.push_back(window);
    }
    return found;
}

// Searches again with the same options each round, so a window also counts as gone when it is
// merely hidden or stops matching them.
bool XDesktop::windowGone(const std::string& window, const std::vector<std::string>& search,
                          std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const auto shown = windows(search);
        if (std::find(shown.begin(), shown.end(), window) == shown.end()) return true;
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Reads xdotool's shell-style lines: "WIDTH=650" is split at the equals sign into the key WIDTH
// and the number 650. Lines without one are passed over.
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
    // A rectangle needs its size; an absent X or Y would read as 0 through the map's operator[].
    if (!values.contains("WIDTH") || !values.contains("HEIGHT")) return std::nullopt;
    return Rect{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

std::optional<std::string> XDesktop::property(const std::string& window,
                                              const std::string& name) const {
    if (!ready()) return std::nullopt;
    const auto result = testsupport::runProgram("/usr/bin/xprop", {"-id", window, name},
                                                {{"DISPLAY", m_display}}, kToolLimit);
    if (result.exitCode != 0) return std::nullopt;
    std::string text = result.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Move and click are chained in one xdotool run, so the pointer is in place before button 1 is
// pressed.
bool XDesktop::click(const std::string& window, Point at) const {
    return xdotool({"mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y),
                    "click", "1"})
        .has_value();
}

// Success means the request was sent, not that the window has closed; windowGone can tell that.
bool XDesktop::closeWindow(const std::string& window) const {
    return testsupport::runProgram(QH_WM_CLOSE, {window}, {{"DISPLAY", m_display}}, kToolLimit)
               .exitCode == 0;
}

bool XDesktop::move(const std::string& window, Point to) const {
    return xdotool({"windowmove", "--sync", window, std::to_string(to.x), std::to_string(to.y)})
        .has_value();
}

// With --sync xdotool returns only after the focus has changed, so a key or type call that follows
// reaches this window.
bool XDesktop::focus(const std::string& window) const {
    return xdotool({"windowfocus", "--sync", window}).has_value();
}

// The text is passed as a single argument, so it names one key or one chord.
bool XDesktop::key(const std::string& keys) const {
    return xdotool({"key", keys}).has_value();
}

bool XDesktop::type(const std::string& text) const {
    return xdotool({"type", "--delay", "5", text}).has_value();
}

// The window's rectangle is looked up first, because the tool is given screen coordinates rather
// than a window id. Missing parent folders of the file are created.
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
