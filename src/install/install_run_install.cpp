// The second half of a run: a plain download ends here; an installer
// package is verified, reported when a check fails, run silently and
// completed.
#include <easylogging++.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "install/completion.h"
#include "install/failure_report.h"
#include "install/install_run.h"
#include "install/path_rules.h"

namespace install {
namespace {

constexpr float kComplete = 100.0f;

// Only a package that passed its signature check is made executable, and
// only for its owner.
bool makeOwnerExecutable(const std::string& package) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(package, fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove, error);
    if (!error) fs::permissions(package, fs::perms::owner_exec, fs::perm_options::add, error);
    return !error;
}

// "exit<status>"; a death by signal n is status 128 + n, as shells show it.
std::string exitLabel(const platform::ExitStatus& status) {
    return "exit" + std::to_string(status.exited ? status.code : 128 + status.code);
}

}  // namespace

InstallRun::End InstallRun::finishDownloadOnly() {
    m_view.ShowProgress(kComplete);
    saveInstalledLanguage(m_services.machineStore(), m_services.userStore(),
                          m_input.product->Downloader_id, m_input.language,
                          m_input.product->Software_name, m_services.installerKind);
    m_view.EndRun();
    LOG(INFO) << "APP DownloaderSucceed";
    return End::NotAnInstaller;
}

InstallRun::End InstallRun::verifyAndInstall(const Paths& paths) {
    const CConfigure& product = *m_input.product;
    m_view.SetShortcutHint("{f 18}" + text("message_page", "ClickShortcutToLaunchText") + "{/f}");
    // A configuration from the skin has no digest worth checking.
    const bool md5Passed = product.source == ConfigSource::File ||
                           m_services.checkMD5(paths.package, product.Md5, product.Md5_extra) == 1;
    const bool signaturePassed = m_services.verifySignature(paths.package);
    if (!md5Passed || !signaturePassed) {
        sendFailureReport(
            failureReportBody(!md5Passed, !signaturePassed, m_input.downloaderId, product.source),
            m_services.postFailureReport);
    }
    if (!signaturePassed) {
        report("DownloaderInfo00", "DownloaderFailed", "-5");
        askAboutPackage(MessageKind::VerificationFailed, paths.package);
        showFailure();
        m_view.EndRun();
        return End::SignatureFailed;
    }
    m_view.EnableSlideTimer(false);
    report("DownloaderInfo00", "DownloadSuccess001");
    report("DownloaderInfo", "BeginInstall001");
    report("Download", "4.DownFinsh", runLabel());
    return install(paths);
}

InstallRun::End InstallRun::install(const Paths& paths) {
    const CConfigure& product = *m_input.product;
    const std::string languageCode = installerLanguageCode(m_input.language, product.Downloader_id);
    const std::filesystem::path temp = m_services.folders.temp();
    const std::filesystem::path logFile =
        temp.empty() ? std::filesystem::path()
                     : temp / installerLogFileName(safePathComponent(product.Software_name),
                                                   m_services.localTime());
    const InstallerCommand command =
        installerCommand(m_services.installerKind, m_input.installDir, languageCode, logFile);
    LOG(INFO) << " [Download File Path]: " << paths.package;
    LOG(INFO) << " [Start Install CmdLine]: " << command.text;
    report("Download", "5.ProgramInstall", runLabel());

    InstallerOutcome outcome;
    if (makeOwnerExecutable(paths.package)) {
        outcome = runInstaller(paths.package, command, m_services.installerMaxSteps,
                               m_services.installerStepWait,
                               [this](float percent) { m_view.ShowProgress(percent); });
    }
    if (outcome.end == InstallerOutcome::End::Exited && outcome.status.success()) {
        return complete(outcome.steps);
    }
    if (outcome.end == InstallerOutcome::End::Exited) {
        LOG(INFO) << " Installer ended with " << exitLabel(outcome.status) << " after "
                  << outcome.steps << " steps";
        report("DownloaderInfo", "InstallFailed", exitLabel(outcome.status));
        m_view.EnableSlideTimer(false);
        showFailure();
        m_view.ShowMessageBox(MessageKind::InstallFailed);
        m_view.EndRun();
        return End::InstallerFailed;
    }
    // A start that failed ends like a wait that ran out, only at once.
    if (outcome.end == InstallerOutcome::End::NotStarted) {
        LOG(INFO) << " Installer could not start: " << outcome.startError;
    }
    LOG(INFO) << " Cmd nWaitSeconds timed out: " << outcome.steps;
    report("DownloaderInfo", "InstallFailed");
    m_view.EnableSlideTimer(false);
    showFailure();
    askAboutPackage(MessageKind::InstallTimedOut, paths.package);
    m_view.EndRun();
    return End::InstallerTimedOut;
}

InstallRun::End InstallRun::complete(int steps) {
    LOG(INFO) << " Cmd Finished, nWaitSeconds: " << steps;
    m_view.ShowProgress(kComplete);
    report("DownloaderInfo00", "InstallFinish001");
    report("Download", "6.ProgramFinsh", runLabel());
    if (!m_input.productPageUrl.empty()) {
        LOG(INFO) << " Open Url: " << m_input.productPageUrl;
        m_services.openWebAddress(m_input.productPageUrl);
    }
    saveInstalledLanguage(m_services.machineStore(), m_services.userStore(),
                          m_input.product->Downloader_id, m_input.language,
                          m_input.product->Software_name, m_services.installerKind);
    m_view.EndRun();
    m_view.ShowStartChoice(m_input.needStart == 1, m_input.needStart == 0);
    const double minutes =
        std::trunc(static_cast<double>(m_services.tickCount() - m_t2) / 1000 / 60 * 100) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", minutes);
    LOG(INFO) << " Install Totally Take " << text << " minutes And Send To Server";
    report("DownloaderInfo00", "InstalllProgramTime", text);
    return End::Installed;
}

}  // namespace install
