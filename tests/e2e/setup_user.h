// Setup started as a user starts it, on the test's X display and against a
// demo site, and what the user does with its windows: the clicks land where
// the skin puts the controls.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "e2e/demo_site.h"
#include "e2e/wayland_desktop.h"
#include "e2e/x_desktop.h"
#include "support/program_process.h"

namespace e2e {

// Where the skin puts what the user clicks, from the window's top left
// corner (the main window is 650 wide, 360 high or 560 with the options).
namespace skin {
inline constexpr Point kOptionsLink{556, 334};
inline constexpr Point kFolderEdit{265, 454};
inline constexpr Point kInstall{325, 188};
inline constexpr Point kStart{325, 174};
// Below the failure text the failure page adds.
inline constexpr Point kTryAgain{325, 198};
inline constexpr Point kClose{632, 16};
// Message boxes (500 x 190): two buttons side by side; a box with one
// button has it where the second would be.
inline constexpr Point kBoxFirstButton{293, 156};
inline constexpr Point kBoxSecondButton{415, 156};
inline constexpr Point kBoxOnlyButton = kBoxSecondButton;
// Every window has the product's title; their sizes tell them apart.
inline constexpr Size kBoxSize{500, 190};
inline constexpr Size kSignInBoxSize{500, 266};
inline constexpr Size kWaitingWindowSize{320, 320};
inline constexpr int kWidth = 650;
inline constexpr int kCompactHeight = 360;
inline constexpr int kHeightWithOptions = 560;
}  // namespace skin

inline const std::string kProductProgram = "quornhaven-oskra";
inline const std::string kProductFolderName = "Quornhaven Oskra";
// Every window of Setup has the product's name as its title.
inline const std::string kWindowTitle = "Quornhaven Oskra";

class SetupUser {
  public:
    // folder holds Setup's home, temp and registry folders; screenshots go
    // to shots. With a Wayland desktop Setup shows there, its protocol
    // traced to protocolLog().
    SetupUser(const XDesktop& desktop, const DemoSite& site, std::filesystem::path folder,
              std::filesystem::path shots, const WaylandDesktop* wayland = nullptr);

    // Variables Setup gets besides its own, replacing those of the same name.
    void addEnvironment(const std::map<std::string, std::string>& variables);
    // Starts Setup and waits for its window.
    bool start() { return launch() && waitForMainWindow(); }
    // Starts Setup only: something may come before the main window.
    bool launch();
    bool waitForMainWindow();
    testsupport::ProgramProcess& process() { return *m_process; }

    // Opens the options (on Wayland they show from the start), types the
    // folder and presses Install.
    bool installInto(const std::filesystem::path& folder);
    bool pressStart() const { return click(skin::kStart); }
    bool pressTryAgain() const { return click(skin::kTryAgain); }
    bool pressClose() const { return click(skin::kClose); }

    // The keyboard alone: keys as xdotool names them ("Tab shift+Tab Return"),
    // pressed one after the other in a window (the main window when empty)
    // given the focus as a window manager gives it.
    bool pressKeys(const std::string& keys, const std::string& window = {}) const;
    // Types into the focused control of a window (the main window when empty).
    bool typeText(const std::string& text, const std::string& window = {}) const;
    // Whether the main window has grown to show the options, within a limit.
    bool waitForOptions() const;

    // The message box Setup shows within limit.
    std::optional<std::string> waitForBox(std::chrono::milliseconds limit) const;
    // The proxy sign-in box Setup shows within limit.
    std::optional<std::string> waitForSignInBox(std::chrono::milliseconds limit) const;
    // The waiting window Setup shows after Start within limit.
    std::optional<std::string> waitForWaitingWindow(std::chrono::milliseconds limit) const;
    // Clicks the box's button; true once the box has gone.
    bool answerBox(const std::string& box, Point button) const;
    // Answers the box with a key; true once the box has gone.
    bool answerBoxWithKey(const std::string& box, const std::string& key) const;
    // A screenshot of the window (the main window when empty) named name.png.
    void shot(const std::string& name, const std::string& window = {}) const;

    // On X11 Setup's main window; on Wayland the output window that shows it.
    const std::string& mainWindow() const { return m_mainWindow; }
    std::filesystem::path protocolLog() const { return m_folder / "wayland-protocol.log"; }
    std::filesystem::path workPackage() const;
    std::filesystem::path resumeFile() const;
    std::filesystem::path setupLog() const;
    // The installer's log (the /LOG= file); empty when there is none.
    std::filesystem::path installerLog() const;
    std::filesystem::path registryFolder() const { return m_folder / "registry"; }
    std::filesystem::path homeFolder() const { return m_folder / "home"; }
    // Where the installer puts the product's menu entry ($XDG_DATA_HOME's).
    std::filesystem::path applicationsFolder() const;

  private:
    std::map<std::string, std::string> environment() const;
    bool waitForWaylandWindow() const;
    // A click at a point of the main window, where it is on the display.
    bool click(Point inWindow) const;
    // How a window's height may differ from the one asked for: a box grows
    // to hold a long cause line.
    enum class Height { Exact, AtLeast };
    // A window of Setup's of that size besides the main window.
    std::optional<std::string> waitForSecondWindow(std::chrono::milliseconds limit, Size size,
                                                   Height height = Height::Exact) const;
    std::vector<std::string> titledWindows() const;
    bool boxGone(const std::string& box) const;

    const XDesktop& m_desktop;
    const DemoSite& m_site;
    std::filesystem::path m_folder;
    std::filesystem::path m_shots;
    const WaylandDesktop* m_wayland;
    std::map<std::string, std::string> m_addedEnvironment;
    std::unique_ptr<testsupport::ProgramProcess> m_process;
    std::string m_mainWindow;
    // The main window's height, which the kiosk shell centres on Wayland.
    int m_height = skin::kHeightWithOptions;
};

}  // namespace e2e
