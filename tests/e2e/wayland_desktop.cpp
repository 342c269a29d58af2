/*
 * Runs weston as a child process on the given X display and gives clients its socket path and
 * tests the X window that shows its output. The constructor does all the waiting: it returns once
 * the socket exists and the output window is found, or else leaves a reason in m_failure. A
 * non-empty m_outputWindow is what ready() tests, so it is set last.
 */
#include "e2e/wayland_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "support/file_text.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kSocketName = "wayland-e2e";
constexpr auto kStartLimit = 15s;
constexpr auto kStopLimit = 10s;
constexpr std::size_t kLogTail = 2000;

}  // namespace

WaylandDesktop::WaylandDesktop(const XDesktop& display) {
    if (::access(kWeston, X_OK) != 0) {
        m_failure = "weston is not installed (Debian package weston)";
        return;
    }
    if (!display.ready()) {
        m_failure = "no X display for weston's output";
        return;
    }
    const auto log = m_runtime / "weston.log";
    m_weston = std::make_unique<testsupport::ProgramProcess>(
        kWeston,
        std::vector<std::string>{"--backend=x11-backend.so", "--use-pixman",
                                 "--shell=kiosk-shell.so", std::string("--socket=") + kSocketName,
                                 "--width=" + std::to_string(kWidth),
                                 "--height=" + std::to_string(kHeight), "--idle-time=0",
                                 "--no-config", "--log=" + log.string()},
        std::map<std::string, std::string>{{"DISPLAY", display.display()},
                                           {"XDG_RUNTIME_DIR", m_runtime.path().string()}},
        std::filesystem::path(), log);
    // Ready once clients can connect and the output shows.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Ends early when weston exits, so a failed start doesn't use up the whole limit.
    while (std::chrono::steady_clock::now() < deadline && m_weston->running()) {
        if (std::filesystem::exists(socket())) {
            // A zero limit makes findWindow search once per round; this loop keeps the deadline.
            if (const auto window = display.findWindow({"--class", "^Weston Compositor$"}, 0s)) {
                m_outputWindow = *window;
                return;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    const std::string text = testsupport::fileText(log);
    // A log of 5000 characters is quoted from position 3000, one shorter than the tail from its
    // beginning.
    m_failure = "weston did not start; its log ends: " +
                text.substr(text.size() > kLogTail ? text.size() - kLogTail : 0);
}

WaylandDesktop::~WaylandDesktop() {
    if (!m_weston) return;
    // Asked to end, weston removes its socket and lock file.
    m_weston->signal(SIGTERM);
    m_weston->wait(kStopLimit);
}

std::string WaylandDesktop::socket() const {
    return (m_runtime / kSocketName).string();
}

// Half of the space left over: a 650x560 window starts at (187, 80), a 650x360 one at (187, 180).
Point WaylandDesktop::windowOrigin(int width, int height) {
    return {(kWidth - width) / 2, (kHeight - height) / 2};
}

}  // namespace e2e
