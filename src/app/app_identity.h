// Who the program is to the desktop: the product's name on every window and
// the app id that ties its windows, its notifications and its menu entry
// (quornhaven-setup.desktop) together, however the program was started.
#pragma once

#include <string>
#include <vector>

namespace app {

inline constexpr const char* kProductName = "Quornhaven Oskra";
inline constexpr const char* kAppId = "quornhaven-setup";

// The command line QApplication gets: the program's own arguments with
// "-name <app id>" after the program, which X11 takes as the WM_CLASS
// instance instead of the program file's name. QApplication keeps both
// references, so this lives as long as the application.
class QtCommandLine {
  public:
    QtCommandLine(int argc, char** argv);
    QtCommandLine(const QtCommandLine&) = delete;
    QtCommandLine& operator=(const QtCommandLine&) = delete;

    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

  private:
    std::string m_instanceOption = "-name";
    std::string m_instanceName = kAppId;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

// Before QApplication exists: the application name (X11's WM_CLASS class)
// and the desktop file name (Wayland's app id) become the app id.
void nameApplication();

}  // namespace app
