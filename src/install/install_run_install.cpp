// The second half of a run: a plain download ends here; an installer
// package is verified, reported when a check fails, run silently (or an
// installer of the product still running is waited for) and completed.
#include <easylogging++.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "install/completion.h"
#include "install/failure_report.h"
#include "install/install_run.h"
#include "install/path_rules.h"
#include "install/pre_install_checks.h"

namespace install {
namespace {

constexpr float kComplete = 100.0f;

// Only a package that passed its signature check is made executable, and
// only for its owner.
std::error_code makeOwnerExecutable(const std::string& package) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Group and others lose the right before the owner gains it; if the removal fails, nothing is
    // added and that error is returned.
    fs::permissions(package, fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove, error);
    if (!error) fs::permissions(package, fs::perms::owner_exec, fs::perm_options::add, error);
    return error;
}

// "exit<status>"; a death by signal n is status 128 + n, as shells show it.
std::string exitLabel(const platform::ExitStatus& status) {
    // A normal end with code 3 gives "exit3"; a death by signal 9 gives 128 + 9, "exit137".
    return "exit" + std::to_string(status.exited ? status.code : 128 + status.code);
}

}  // namespace

// run() comes here when the download address does not name an installer, so the package goes
// through neither check and is not started.
InstallRun::End InstallRun::finishDownloadOnly() {
    m_view.ShowProgress(kComplete);
    saveInstalledLanguage(m_services.machineStore(), m_services.userStore(),
                          m_input.product->Downloader_id, m_input.language,
                          m_input.product->Software_name, m_services.installerKind);
    m_view.EndRun();
    LOG(INFO) << "APP DownloaderSucceed";
    return End::NotAnInstaller;
}

// The signature alone decides whether the run goes on: an MD5 mismatch by itself is reported, and
// the installation continues.
InstallRun::End InstallRun::verifyAndInstall(const Paths& paths,
                                             std::unique_ptr<platform::PackageDigests> digests) {
    const CConfigure& product = *m_input.product;
    m_view.SetShortcutHint("{f 18}" + text("message_page", "ClickShortcutToLaunchText") + "{/f}");
    // A configuration from the skin has no digest worth checking.
    const bool md5Passed = product.source == ConfigSource::File ||
                           m_services.checkMD5(*digests, product.Md5, product.Md5_extra) == 1;
    // Evaluated even after an MD5 failure, so that the report can tell a double failure from a
    // single one. It needs the digests and therefore has to come before their reset.
    const bool signaturePassed = m_services.verifySignature(*digests);
    // Their thread and open file are done with before the installer runs.
    digests.reset();
    if (!md5Passed || !signaturePassed) {
        sendFailureReport(
            failureReportBody(!md5Passed, !signaturePassed, m_input.downloaderId, product.source),
            m_services.postFailureReport);
    }
    if (!signaturePassed) {
        report("DownloaderInfo00", "DownloaderFailed", std::to_string(kSignatureFailedCode));
        // The question comes before the failure page; unless the answer gives the package up, the
        // file stays on disk.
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

InstallerCommand InstallRun::installerCommandOfRun() const {
    const CConfigure& product = *m_input.product;
    const std::string languageCode = installerLanguageCode(m_input.language, product.Downloader_id);
    // Without a temp folder the log path stays empty, instead of becoming a bare file name
    // relative to the current directory.
    const std::filesystem::path temp = m_services.folders.temp();
    const std::filesystem::path logFile =
        temp.empty() ? std::filesystem::path()
                     : temp / installerLogFileName(safePathComponent(product.Software_name),
                                                   m_services.localTime());
    return installerCommand(m_services.installerKind, m_input.installDir, languageCode, logFile);
}

InstallRun::End InstallRun::install(const Paths& paths) {
    // run() normally opened and locked this already; the second try covers an open that failed
    // before the download. If it fails again, the installation goes on without a lock.
    if (!m_installerLock) openInstallerLock(paths);
    std::optional<InstallerLock>& lock = m_installerLock;
    // The lock may already be held by this very run, so tryLock has to succeed again for its
    // holder; otherwise the run would wait for itself.
    if (lock && !lock->tryLock()) return adoptRunningInstaller(*lock, paths);
    const InstallerCommand command = installerCommandOfRun();
    LOG(INFO) << " [Download File Path]: " << paths.package;
    LOG(INFO) << " [Start Install CmdLine]: " << command.text;
    report("Download", "5.ProgramInstall", runLabel());

    // One variable carries both kinds of start failure: an error from the permission change skips
    // the start, and startInstaller puts its own error here. Either way child stays empty and the
    // branch below handles it.
    int startError = makeOwnerExecutable(paths.package).value();
    std::optional<platform::ChildProcess> child;
    if (startError == 0) {
        // Whoever waits on the lock learns the folder even if we die at once.
        if (lock) lock->write({0, m_input.installDir});
        // The installer is given the lock's descriptor, or -1 when the run has no lock.
        child = startInstaller(paths.package, command, lock ? lock->descriptor() : -1, startError);
    }
    if (!child) {
        LOG(INFO) << " Installer could not start: " << startError << " ("
                  << std::system_category().message(startError) << ")";
        return failInstaller("spawn" + std::to_string(startError), startError);
    }
    // Replaces the record written before the start, whose process id was still 0, now that the
    // real one is known.
    if (lock) lock->write({child->pid(), m_input.installDir});

    // With the defaults a round lasts up to 241 steps of 2000 ms, 482 seconds or about eight
    // minutes, before the user is asked.
    StepWait wait(m_services.installerMaxSteps,
                  [this](float percent) { m_view.ShowProgress(percent); });
    // Declared outside the step so that the exit status outlives the wait; it is read only after
    // the wait has reported an end.
    std::optional<platform::ExitStatus> status;
    const bool ended = waitWhileAsked(wait, [&] {
        status = child->waitFor(m_services.installerStepWait);
        return status.has_value();
    });
    if (!ended) return stopWaiting();
    if (status->success()) {
        removeInstalledPackage(paths.package, lock ? &*lock : nullptr);
        return complete(wait.steps());
    }
    LOG(INFO) << " Installer ended with " << exitLabel(*status) << " after " << wait.steps()
              << " steps";
    return failInstaller(exitLabel(*status));
}

// The installer is not our child: its exit status is unknown, so the
// product's program in the folder it recorded tells how it went.
InstallRun::End InstallRun::adoptRunningInstaller(InstallerLock& lock, const Paths& paths) {
    LOG(INFO) << " An installer of this product started earlier is still running; waiting for it";
    m_view.ShowInstallerAlreadyRunning();
    // The step callback is empty, so this wait does not move the progress bar.
    StepWait wait(m_services.installerMaxSteps, [](float) {});
    const bool ended = waitWhileAsked(wait, [&] {
        std::this_thread::sleep_for(m_services.installerStepWait);
        // Getting the lock is the sign that the earlier installer has ended; from then on this run
        // holds it.
        return lock.tryLock();
    });
    if (!ended) return stopWaiting();
    // The record has to be read before removeInstalledPackage, which clears it. A missing record,
    // or a folder without the product's program, counts as a failed installation.
    const std::optional<InstallerLock::Record> record = lock.read();
    if (record && !productExePath(record->installDir, m_input.product->Process_name).empty()) {
        LOG(INFO) << " The installer started earlier has finished in " << record->installDir;
        removeInstalledPackage(paths.package, &lock);
        return complete(wait.steps());
    }
    LOG(INFO) << " The installer started earlier ended without installing the program";
    return failInstaller("exitunknown");
}

void InstallRun::openInstallerLock(const Paths& paths) {
    const std::filesystem::path workFolder(paths.workFolder);
    // paths.workFolder ends in a slash, so parent_path() only strips that slash and filename()
    // yields the folder's own name: "/tmp/abc/" gives "abc".
    const std::filesystem::path file = InstallerLock::fileFor(
        m_services.lockFolder, workFolder, workFolder.parent_path().filename().string());
    std::optional<InstallerLock> lock = InstallerLock::open(file);
    if (!lock) {
        // Failing to open the file does not end the run: m_installerLock stays empty, and later
        // steps test for that.
        LOG(INFO) << " Installer lock " << file.string()
                  << " could not be opened: " << std::system_category().message(errno);
        return;
    }
    m_installerLock.emplace(std::move(*lock));
}

bool InstallRun::waitWhileAsked(StepWait& wait, const std::function<bool()>& stepDone) {
    for (;;) {
        if (wait.round(stepDone)) return true;
        LOG(INFO) << " Cmd nWaitSeconds timed out: " << wait.steps();
        // Any answer other than Yes ends the waiting, while Yes starts a new round on the same
        // StepWait.
        if (m_view.ShowMessageBox(MessageKind::InstallTimedOut) != BoxAnswer::Yes) return false;
        LOG(INFO) << " Waiting another round for the installer";
    }
}

// Nothing is killed and nothing deleted: the installer may still be reading
// the package, and a retry waits for it through the lock.
InstallRun::End InstallRun::stopWaiting() {
    // The lock's record is left in place as well, because a later run reads the installation
    // folder from it.
    LOG(INFO) << " Stopped waiting; the installer is left running";
    report("DownloaderInfo", "InstallFailed");
    m_view.EnableSlideTimer(false);
    showFailure();
    m_view.EndRun();
    return End::InstallerTimedOut;
}

// Picks one box by cause: a start error first, then a nearly full disk, then the general message.
// Callers that only have an exit label leave startError at 0. The package is not removed, so it
// remains on disk for a retry.
InstallRun::End InstallRun::failInstaller(const std::string& label, int startError) {
    report("DownloaderInfo", "InstallFailed", label);
    m_view.EnableSlideTimer(false);
    showFailure();
    if (startError != 0) {
        m_view.ShowInstallerStartFailure(startError);
    } else if (isNearlyFull(m_input.installDir)) {
        // The likeliest cause, which otherwise only the installer's log tells.
        LOG(INFO) << " Not enough free space in " << m_input.installDir;
        m_view.ShowSpaceFailure(MessageKind::InstallFailed, m_input.installDir);
    } else {
        m_view.ShowMessageBox(MessageKind::InstallFailed);
    }
    m_view.EndRun();
    return End::InstallerFailed;
}

// Errors are dropped on purpose of the result: a file that is absent or cannot be deleted does not
// turn a finished installation into a failure. lock is null when the run works without one.
void InstallRun::removeInstalledPackage(const std::string& package, InstallerLock* lock) {
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    std::filesystem::remove(package + ".xml", ignored);
    if (lock) lock->clear();
}

// Shared end of an installer started by this run and of one adopted from an earlier run; steps is
// used only for the log.
InstallRun::End InstallRun::complete(int steps) {
    LOG(INFO) << " Cmd Finished, nWaitSeconds: " << steps;
    m_view.ShowProgress(kComplete);
    report("DownloaderInfo00", "InstallFinish001");
    report("Download", "6.ProgramFinsh", runLabel());
    if (!m_input.productPageUrl.empty()) {
        LOG(INFO) << " Open Url: " << m_input.productPageUrl;
        m_services.openWebAddress(m_input.productPageUrl);
    }
    // Done after the installer has ended, so an uninstall key it made can already be there to
    // receive the language.
    saveInstalledLanguage(m_services.machineStore(), m_services.userStore(),
                          m_input.product->Downloader_id, m_input.language,
                          m_input.product->Software_name, m_services.installerKind);
    m_view.EndRun();
    // A needStart of 1 sets the first flag and 0 the second; with other values both are false.
    m_view.ShowStartChoice(m_input.needStart == 1, m_input.needStart == 0);
    // Cuts the minutes to two decimals, which the format below rounds to one: a difference of
    // 95000 ms is 1.583 minutes, cut to 1.58 and sent as "1.6".
    const double minutes =
        std::trunc(static_cast<double>(m_services.tickCount() - m_t2) / 1000 / 60 * 100) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", minutes);
    LOG(INFO) << " Install Totally Take " << text << " minutes And Send To Server";
    report("DownloaderInfo00", "InstalllProgramTime", text);
    return End::Installed;
}

}  // namespace install
