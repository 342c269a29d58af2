// What the installer's windows need from the rest of the process: the skin,
// the session's services (the usage reporter among them), the user's
// language, the folder picker, the file manager and the ways the process
// ends. The program uses processServices(); tests replace single entries.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "install/session_services.h"
#include "platform/desktop_notification.h"
#include "platform/instance_lock.h"
#include "report/usage_event.h"
#include "skin/data/skin_package.h"

class QWidget;

namespace app {

// Where the windows show. X11 lets the program place them and says when
// they are minimised; on Wayland the compositor places them and keeps the
// minimised state to itself.
enum class WindowSystem { X11, Wayland };

struct WindowServices {
    std::shared_ptr<const skin::SkinPackage> skin;
    install::SessionServices session;
    std::function<std::uint16_t()> uiLanguageId;
    // The desktop asks programs to keep motion down; may wait for the
    // desktop's answer the first time.
    std::function<bool()> prefersReducedMotion;

    // The folder picker; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* owner)> pickFolder;
    // A downloaded file shown selected in the desktop's file manager.
    std::function<void(const std::filesystem::path& file)> showInFileManager;
    // A plain message without an owner, for the end of the program.
    std::function<void(const QString& text)> showPlainMessage;

    WindowSystem windowSystem = WindowSystem::X11;
    // A desktop notification; onPicked runs on another thread when the user
    // picks it. It is listened to, and shown until answered, while what this
    // returns lives; nothing when it cannot be sent.
    std::function<std::unique_ptr<platform::DesktopNotification>(
        const platform::DesktopNotice& notice, platform::DesktopNotification::Picked onPicked)>
        notifyDesktop;

    // Ends the message loop; the entry then ends the process.
    std::function<void()> quitMessageLoop;
    // Ends the process at once with code 0.
    std::function<void()> exitProcess;
    // Lets go of the single-instance lock.
    std::function<void()> releaseInstanceLock;

    // The usage reporter: the same sink the session and its runs report to.
    const EventSink& report() const { return session.run.report; }
};

// The services of the running program; the skin is null (with `error` set)
// when the embedded package is unreadable.
WindowServices processServices(std::string& error);

// Writes out the log and ends the process with code 0 without running
// destructors, so no thread is waited for.
[[noreturn]] void flushLogAndExit();

// Takes the single-instance lock of a downloader id; it is held until the
// process ends or releaseInstanceLock lets it go.
platform::InstanceLock::Result holdInstanceLock(std::int32_t downloaderId);

}  // namespace app
