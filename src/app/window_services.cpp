/*
 * Binds the windows' service entries to the real desktop, session and process. processServices
 * fills them in one go and needs the QApplication to exist, since it reads the Qt platform name.
 * The single-instance lock lives in a variable of this file: holdInstanceLock sets it and the
 * releaseInstanceLock entry clears it. flushLogAndExit is the common way out and skips all
 * destructors.
 */
#include "app/window_services.h"

#include <easylogging++.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdlib>
#include <future>

#include "app/app_identity.h"
#include "app/process_session_services.h"
#include "base/logging.h"
#include "install/entry_rules.h"
#include "platform/desktop_motion.h"
#include "platform/desktop_shell.h"
#include "platform/ui_language.h"
#include "skin/archive/embedded_skin.h"

namespace app {
namespace {

// Empty until holdInstanceLock runs, and again after a release.
std::unique_ptr<platform::InstanceLock> g_instanceLock;

}  // namespace

platform::InstanceLock::Result holdInstanceLock(std::int32_t downloaderId) {
    g_instanceLock = std::make_unique<platform::InstanceLock>(
        install::instanceLockName(downloaderId), processLockFolder());
    // The lock object is kept whatever the result, so the caller must look at the result.
    return g_instanceLock->result();
}

WindowServices processServices(std::string& error) {
    WindowServices services;
    services.skin = skin::embeddedSkin(error);
    // Needs the skin loaded above. A null skin does not stop the filling; the caller checks for
    // it.
    services.session = processSessionServices(services.skin);
    services.uiLanguageId = [] { return platform::userUiLanguageId(); };
    // Asked once, from the start, on a thread of its own (the desktop's
    // settings program may be slow); the first run waits for the answer,
    // and the services wait for the thread as they go.
    const auto reducedMotion =
        std::make_shared<std::shared_future<bool>>(std::async(std::launch::async, [] {
            return platform::prefersReducedMotion(platform::UserFolders());
        }));
    // The first call may block until the thread is done; later calls return the stored answer at
    // once. Copies of this entry share the one future.
    services.prefersReducedMotion = [reducedMotion] { return reducedMotion->get(); };
    services.pickFolder = [](QWidget* owner) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(owner);
        // Qt returns an empty string when the user cancels.
        if (folder.isEmpty()) return std::nullopt;
        return folder;
    };
    // The closure holds its own copy of runAs, so the pointer passed on stays valid after this
    // function returns.
    services.showInFileManager = [runAs =
                                      services.session.runAs](const std::filesystem::path& file) {
        platform::showInFileManager(file, runAs.get());
    };
    services.showPlainMessage = [](const QString& text) {
        QMessageBox::information(nullptr, kProductName, text);
    };
    // A prefix test, so "wayland-egl" counts as Wayland too; any other platform name is treated as
    // X11.
    services.windowSystem = QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
                                ? WindowSystem::Wayland
                                : WindowSystem::X11;
    services.notifyDesktop = [](const platform::DesktopNotice& notice,
                                platform::DesktopNotification::Picked onPicked) {
        auto notification = std::make_unique<platform::DesktopNotification>();
        const auto failed = [](const std::string& reason) {
            LOG(INFO) << " No desktop notification: " << reason;
        };
        if (notification->show(notice, std::move(onPicked), failed)) return notification;
        failed("its listener did not start");
        // Typed rather than nullptr, because both returns of the lambda must have the same type.
        return std::unique_ptr<platform::DesktopNotification>();
    };
    services.quitMessageLoop = [] { QCoreApplication::quit(); };
    services.exitProcess = [] { flushLogAndExit(); };
    services.releaseInstanceLock = [] { g_instanceLock.reset(); };
    return services;
}

void flushLogAndExit() {
    base::flushLog();
    // _Exit does not flush the C streams, so text still buffered for standard output would be
    // lost.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace app
