// An X display of the test's own (Xvfb) and what a user does on it: find a
// window, click into it, type, and look at it (screenshots).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/program_process.h"

namespace e2e {

struct Point {
    int x;
    int y;
};

struct Size {
    int width;
    int height;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XDesktop {
  public:
    // Starts Xvfb on a display it finds free; ready() tells whether it runs.
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool ready() const { return m_server != nullptr; }
    const std::string& display() const { return m_display; }

    // The first visible window `xdotool search` finds with these options,
    // all of them met, within limit (its id as xdotool writes it).
    std::optional<std::string> findWindow(const std::vector<std::string>& search,
                                          std::chrono::milliseconds limit) const;
    // Every visible window that meets the options now.
    std::vector<std::string> windows(const std::vector<std::string>& search) const;
    // Whether window is no longer among the visible windows that match, within limit.
    bool windowGone(const std::string& window, const std::vector<std::string>& search,
                    std::chrono::milliseconds limit) const;
    std::optional<Rect> geometry(const std::string& window) const;
    // A property of the window as xprop prints it ("WM_CLASS(STRING) = ...").
    std::optional<std::string> property(const std::string& window, const std::string& name) const;

    // A left click at a point relative to the window's top left corner.
    bool click(const std::string& window, Point at) const;
    // Asks the window to close as a window manager does (Alt+F4, the title
    // bar's close button).
    bool closeWindow(const std::string& window) const;
    // Moves the window's top left corner to a point of the screen.
    bool move(const std::string& window, Point to) const;
    // Gives the window the keyboard focus, as a window manager does when the
    // user picks it.
    bool focus(const std::string& window) const;
    // Key names as xdotool knows them ("ctrl+a"), to the focused window.
    bool key(const std::string& keys) const;
    bool type(const std::string& text) const;

    // The screen's rectangle of the window, with whatever lies over it.
    bool screenshot(const std::string& window, const std::filesystem::path& file) const;

  private:
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments) const;

    std::string m_display;
    std::unique_ptr<testsupport::ProgramProcess> m_server;
};

}  // namespace e2e
