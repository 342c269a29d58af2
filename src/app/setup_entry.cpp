#include "app/setup_entry.h"

#include <easylogging++.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/app_identity.h"
#include "app/install_ui_main_wnd.h"
#include "app/proxy_sign_in_prompt.h"
#include "app/window_services.h"
#include "base/logging.h"
#include "base/proxy_services.h"
#include "base/registry_roots.h"
#include "base/settings_defaults.h"
#include "install/entry_rules.h"
#include "install/firewall_registration.h"
#include "platform/own_environment.h"
#include "skin/toolkit/font_table.h"
#include "weblog/iweblog.h"

namespace app {
namespace {

constexpr int kScreenshotDelayMs = 3000;

// Without the word "debug" nothing written to standard output is seen.
void discardStandardOutput() {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) return;
    std::fflush(stdout);
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
}

std::string runningExecutable() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Development builds can save the window as a picture and close it, for
// runs without anyone watching (QH_SCREENSHOT=<file.png>).
void scheduleScreenshot(InstallUIMainWnd& window) {
    if (!base::defaults::kAllowEnvironmentOverrides) return;
    const char* file = std::getenv("QH_SCREENSHOT");
    if (!file || !*file) return;
    const QString path = QString::fromLocal8Bit(file);
    QTimer::singleShot(kScreenshotDelayMs, &window, [&window, path] {
        if (!window.grab().save(path))
            std::fprintf(stderr, "Setup: cannot write %s\n", qPrintable(path));
        window.close();
    });
}

void logEnvironmentEdits(const std::vector<platform::EnvironmentEdit>& edits) {
    for (const platform::EnvironmentEdit& edit : edits) {
        if (edit.reason == platform::EnvironmentEdit::Reason::NotRootsFolder) {
            LOG(INFO) << " Passed over " << edit.name << "=" << edit.before
                      << ": the folder is not root's";
        } else {
            LOG(INFO) << " No session bus: " << edit.name << "=" << edit.value.value_or("")
                      << ", D-Bus features do without";
        }
    }
}

}  // namespace

void runSetup(int argc, char** argv) {
    // Before any library reads the environment, and before any thread runs.
    const std::vector<platform::EnvironmentEdit> edits =
        platform::ownEnvironmentEdits(platform::processEnvironment(), ::geteuid() == 0);
    platform::applyEnvironmentEdits(edits);
    // The installer's end is read from its exit status: children must not be
    // reaped behind our back, whatever the caller left ignored.
    std::signal(SIGCHLD, SIG_DFL);
    if (!install::isDebugCommandLine(argc, argv)) discardStandardOutput();
    std::fputs("test", stdout);
    std::fflush(stdout);
    base::initLogging();
    logEnvironmentEdits(edits);

    nameApplication();
    QtCommandLine commandLine(argc, argv);
    QApplication application(commandLine.argc(), commandLine.argv());
    QApplication::setQuitOnLastWindowClosed(false);
    skin::installFontSubstitutions();

    install::RegisterWithFirewall(runningExecutable(),
                                  base::registryStore(platform::RegistryRoot::Machine), stdout);
    std::fflush(stdout);

    // The statistics library's requests start with the services below.
    ShareProxyServices(&base::ProxyServices::program());
    std::string error;
    WindowServices services = processServices(error);
    if (!services.skin) flushLogAndExit();

    // Every way out ends the process with flushLogAndExit, so the window is
    // never destroyed and lives on the heap for the whole run.
    const std::shared_ptr<const skin::SkinPackage> skin = services.skin;
    auto* window = new InstallUIMainWnd(std::move(services));
    // Proxies may ask to sign in from the first request on, before the
    // window shows; the prompt lives as long as the process, as the window.
    auto* signIn = new ProxySignInPrompt(
        skin, [window] { return window->language(); }, [window] { return window; });
    base::ProxyServices::program().signIn->setPrompt(signIn);
    if (!window->Create()) flushLogAndExit();

    if (holdInstanceLock(window->session().downloaderId()) ==
        platform::InstanceLock::Result::AlreadyExists) {
        LOG(INFO) << " Already exist instance, id is: " << window->session().downloaderId();
        flushLogAndExit();
    }

    window->centerOver(nullptr);
    window->show();
    window->activateWindow();
    scheduleScreenshot(*window);
    QApplication::exec();
    flushLogAndExit();
}

}  // namespace app
