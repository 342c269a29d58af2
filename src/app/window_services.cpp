#include "app/window_services.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdlib>

#include "app/process_run_services.h"
#include "base/funtion_impl.h"
#include "base/logging.h"
#include "base/registry_roots.h"
#include "install/entry_rules.h"
#include "platform/desktop_shell.h"
#include "platform/ui_language.h"
#include "report/usage_reporter.h"
#include "skin/archive/embedded_skin.h"

namespace app {
namespace {

std::unique_ptr<platform::InstanceLock> g_instanceLock;
// A service that does not stop is left to itself after this.
constexpr auto kServiceStopLimit = std::chrono::seconds(30);

}  // namespace

platform::InstanceLock::Result holdInstanceLock(std::int32_t downloaderId) {
    g_instanceLock =
        std::make_unique<platform::InstanceLock>(install::instanceLockName(downloaderId));
    return g_instanceLock->result();
}

WindowServices processServices(std::string& error) {
    WindowServices services;
    services.skin = skin::embeddedSkin(error);
    services.report = reporterSink();
    services.setProductInfo = [](std::int32_t siteId, const std::string& productName,
                                 const std::string& downloadUrl) {
        CUsageReporter::Instance().SetProductInfo(siteId, productName, downloadUrl);
    };
    services.makeConfigure = [](std::int32_t downloaderId, std::int32_t languageId,
                                std::int32_t siteId) {
        return std::make_unique<CConfigure>(downloaderId, languageId, siteId);
    };
    services.machineStore = [] { return base::registryStore(platform::RegistryRoot::Machine); };
    services.userStore = [] { return base::registryStore(platform::RegistryRoot::User); };
    services.uiLanguageId = [] { return platform::userUiLanguageId(); };
    services.uiLocaleName = [] { return FuntionImpl::UiLocaleName(); };
    services.pickFolder = [](QWidget* owner) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(owner);
        if (folder.isEmpty()) return std::nullopt;
        return folder;
    };
    services.run = processRunServices(services);
    services.stopService = [](const std::string& name) {
        return platform::stopService(name, {}, kServiceStopLimit);
    };
    services.showInFileManager = [](const std::filesystem::path& file) {
        platform::showInFileManager(file);
    };
    services.showPlainMessage = [](const QString& text) {
        QMessageBox::information(nullptr, QString(), text);
    };
    services.quitMessageLoop = [] { QCoreApplication::quit(); };
    services.exitProcess = [] { flushLogAndExit(); };
    services.releaseInstanceLock = [] { g_instanceLock.reset(); };
    return services;
}

void flushLogAndExit() {
    base::flushLog();
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace app
