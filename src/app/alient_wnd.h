// The waiting window shown after "Start": a small transparent window with a
// looping frame animation while its launcher thread starts the product,
// waits the configured seconds and ends the program. The main window stays
// hidden meanwhile.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/window_services.h"
#include "skin/toolkit/skin_window.h"

class CAlientWnd : public skin::SkinWindow {
  public:
    // command: the quoted path of the product's program; duration in seconds.
    // The window names the product only: its one line has no room for the version.
    CAlientWnd(const app::WindowServices& services, QWidget* mainWindow, std::string productName,
               std::string command, int duration, int language);
    // Waits for the launcher thread (tests; the program ends before).
    ~CAlientWnd() override;

    // Builds the window from "transWnd.xml"; false when the skin cannot.
    bool Create();
    // Builds the window, centres it on the main window's screen, starts the
    // animation and the launcher, and runs until the window closes.
    int ShowModal();
    // Shows frame n of the looping animation (0..20, counted on from there).
    void ShowFrame(int frame);

    // Frames shown so far.
    int framesShown() const { return m_frames; }

  protected:
    void initWindow() override;
    void onTimer(int id) override;
    bool onSystemClose() override;

  private:
    void LaunchAndExit();
    // Ends the launcher's wait (the duration, or the hint box) early.
    void cancelWait();

    const app::WindowServices& m_services;
    QWidget* m_mainWindow;
    std::string m_productName;
    std::string m_command;
    int m_duration;
    int m_language;
    int m_frames = 0;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    bool m_waitCancelled = false;  // guarded by m_waitLock
    bool m_hintAnswered = false;   // guarded by m_waitLock
    std::thread m_launcher;
};
