// qh-demo-installer: the demo product's silent installer, started by Setup as
//   qh-demo-installer /VERYSILENT /SP- /NORESTART /DIR=<folder>/ /LANG=<code> [/LOG=<file>]
// Exit status 0 once the product is installed, 1 on any failure.
// QH_DEMO_INSTALL_SECONDS=<n> makes it take n seconds more once the files
// are in place, as a large product's installer would.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/registry_roots.h"
#include "demo/product/installer/desktop_entry.h"
#include "demo/product/installer/embedded_payload.h"
#include "demo/product/installer/installation.h"
#include "demo/product/installer/installer_options.h"

namespace {

using namespace demo::installer;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;

constexpr int kLongestPauseSeconds = 600;

int fail(InstallLog& log, const InstallFailure& failure) {
    log.failure("Installation failed: " + failure.text());
    return kFailed;
}

void pauseAsAsked(const platform::EnvironmentLookup& env) {
    const auto text = env("QH_DEMO_INSTALL_SECONDS");
    if (!text) return;
    int seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error != std::errc() || end != text->data() + text->size() || seconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(std::min(seconds, kLongestPauseSeconds)));
}

}  // namespace

int main(int argc, char** argv) {
    // A file grown past the size limit must fail its write and be reported,
    // not end the process unlogged.
    std::signal(SIGXFSZ, SIG_IGN);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const InstallerOptions options = parseInstallerOptions(arguments);
    InstallLog log(options.logFile);
    if (const int error = log.openError()) {
        std::cerr << "Cannot open the log file \"" << options.logFile->string()
                  << "\": " << std::strerror(error) << std::endl;
    }
    log.line("Log opened.");
    log.line("Setup command line: " + commandLineText(arguments));
    for (const auto& unknown : options.unknownSwitches)
        log.line("Unknown switch ignored: " + unknown);

    const bool isRoot = geteuid() == 0;
    const auto& env = platform::processEnvironment();
    const std::filesystem::path folder =
        options.folder ? *options.folder : defaultInstallFolder(platform::UserFolders(env), isRoot);
    if (folder.empty()) return fail(log, {"No installation folder", "give /DIR or set HOME"});
    std::error_code error;
    const std::filesystem::path absoluteFolder = std::filesystem::absolute(folder, error);
    if (error) {
        return fail(log,
                    systemFailure("Cannot resolve \"" + folder.string() + "\"", error.value()));
    }

    InstallFailure payloadFailure;
    const auto payload = Payload::open(embeddedPayload(), payloadFailure);
    if (!payload) return fail(log, payloadFailure);

    const InstallTargets targets{absoluteFolder, options.language,
                                 base::registryStore(platform::RegistryRoot::Machine),
                                 applicationsFolder(env, isRoot)};
    if (const auto failure = install(*payload, targets, log)) return fail(log, *failure);
    pauseAsAsked(env);
    log.line("Installation process succeeded.");
    return kSucceeded;
}
