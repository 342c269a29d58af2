// A Wayland desktop inside the test's X display: weston with its X11
// backend, whose one output is a window of that display. Its kiosk shell
// centres each window on the output, so a user's clicks can find the
// controls; they go through weston's window, keys likewise.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "e2e/x_desktop.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace e2e {

class WaylandDesktop {
  public:
    // The output's size: windows of even-sized skins land on whole pixels.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 720;

    // Starts weston on the X display; ready() tells whether it runs.
    explicit WaylandDesktop(const XDesktop& display);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    bool ready() const { return !m_outputWindow.empty(); }
    // Why weston is not ready, with the end of its log.
    const std::string& failure() const { return m_failure; }
    // WAYLAND_DISPLAY for its clients: the socket's whole path.
    std::string socket() const;
    // The X window that shows the output.
    const std::string& outputWindow() const { return m_outputWindow; }
    // Where the kiosk shell puts a window of that size within the output.
    static Point windowOrigin(int width, int height);

  private:
    testsupport::TempDir m_runtime;  // weston's XDG_RUNTIME_DIR, only its user's (0700)
    std::unique_ptr<testsupport::ProgramProcess> m_weston;
    std::string m_outputWindow;
    std::string m_failure;
};

}  // namespace e2e
