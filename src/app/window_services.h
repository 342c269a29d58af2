// What the installer's windows need from the rest of the process: the skin,
// the usage reporter, folders, the user's language, the folder picker and
// the ways the process ends. The program uses processServices(); tests
// replace single entries.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/configure.h"
#include "install/install_run.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "report/usage_event.h"
#include "skin/data/skin_package.h"

class QWidget;

namespace app {

struct WindowServices {
    std::shared_ptr<const skin::SkinPackage> skin;

    // CUsageReporter::Report and CUsageReporter::SetProductInfo.
    EventSink report;
    std::function<void(std::int32_t siteId, const std::string& productName,
                       const std::string& downloadUrl)>
        setProductInfo;

    std::function<std::unique_ptr<CConfigure>(std::int32_t downloaderId, std::int32_t languageId,
                                              std::int32_t siteId)>
        makeConfigure;
    platform::UserFolders folders;
    std::function<platform::Registry()> machineStore;
    std::function<platform::Registry()> userStore;
    std::function<std::uint16_t()> uiLanguageId;
    std::function<std::string()> uiLocaleName;

    // The folder picker; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* owner)> pickFolder;
    // What an installation run uses.
    install::RunServices run;
    // Stops a background service of the product.
    std::function<platform::ServiceStopResult(const std::string& name)> stopService;
    // A downloaded file shown selected in the desktop's file manager.
    std::function<void(const std::filesystem::path& file)> showInFileManager;
    // A plain message without an owner, for the end of the program.
    std::function<void(const QString& text)> showPlainMessage;

    // Ends the message loop; the entry then ends the process.
    std::function<void()> quitMessageLoop;
    // Ends the process at once with code 0.
    std::function<void()> exitProcess;
    // Lets go of the single-instance lock.
    std::function<void()> releaseInstanceLock;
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
