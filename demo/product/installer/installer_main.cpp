// qh-demo-installer: the demo product's silent installer, started by Setup as
//   qh-demo-installer /VERYSILENT /SP- /NORESTART /DIR=<folder>/ /LANG=<code> [/LOG=<file>]
// Exit status 0 once the product is installed, 1 on any failure.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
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

int fail(InstallLog& log, const InstallFailure& failure) {
    log.failure("Installation failed: " + failure.text());
    return kFailed;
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
    log.line("Installation process succeeded.");
    return kSucceeded;
}
