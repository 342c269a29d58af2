// One installation run, from the work folder to the finished page: the
// address choice, the download with its retries, verification, the failure
// report, the silent installer and completion. It runs on a thread of its
// own, reads only what it was given when it started (and the session's
// candidate addresses, which it shares), and changes the window only
// through its InstallView.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/configure.h"
#include "download/download_result.h"
#include "download/package_identity.h"
#include "download/progress_receiver.h"
#include "install/candidate_addresses.h"
#include "install/install_view.h"
#include "install/installer_invocation.h"
#include "install/installer_lock.h"
#include "install/work_folder.h"
#include "platform/package_digests.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "report/usage_event.h"

namespace install {

// What the session holds when the run starts, copied on its thread.
struct RunInput {
    std::shared_ptr<const CConfigure> product;  // a copy of the record
    int language = 0;
    bool retry = false;  // a "Try again" run
    std::int32_t downloaderId = 0;
    std::int32_t needStart = 0;
    std::string installDir;      // the installation folder the checks settled on
    std::string downloadDir;     // where a package that is no installer goes
    std::string productPageUrl;  // the product page label of the language; may be empty
    // The session's work folder; without one the run ends with a box.
    WorkFolderChoice workFolder;
};

// The rest of the world, as the run uses it. The program wires the real
// services; tests replace single ones.
struct RunServices {
    EventSink report;
    // CDownLoadImpl::SuperDownloadFile of the announced package, progress to
    // the receiver and the final bytes to the package's digests.
    std::function<DownloadResult(const std::string& address, const std::string& path,
                                 const AnnouncedPackage& announced, IProgressReceiver& progress,
                                 platform::PackageDigests& digests)>
        download;
    // The checks of the package at digests.path(), from its digests.
    std::function<int(platform::PackageDigests& package, const std::string& md5,
                      const std::string& md5Extra)>
        checkMD5;
    std::function<bool(platform::PackageDigests& package)> verifySignature;
    // POST to the exception-report endpoint: libcurl's code, the answer appended.
    std::function<int(const std::string& body, std::string& response)> postFailureReport;
    // The landing page's first bytes, and a header probe's libcurl code.
    std::function<std::string(const std::string& address)> fetchPage;
    std::function<int(const std::string& address)> probeHeaders;
    std::function<void()> logProxyConfig;
    // A new attempt may ask for proxy credentials again and starts without
    // the last attempt's cause; the cause of the latest failed request.
    std::function<void()> beginNetworkAttempt;
    std::function<base::NetworkFailure()> lastNetworkFailure;
    std::function<std::string(const std::string& group, const std::string& key, int language)>
        languageText;
    std::function<void(const std::string& address)> openWebAddress;
    // Milliseconds of a monotonic clock, and the local time.
    std::function<std::uint64_t()> tickCount;
    std::function<std::tm()> localTime;
    platform::UserFolders folders;
    // Where the installer lock lies, the same for every process of the user;
    // empty: in the work folder.
    std::filesystem::path lockFolder;
    std::function<platform::Registry()> machineStore;
    std::function<platform::Registry()> userStore;
    InstallerKind installerKind = kInstallerKind;
    // The installer gets this many progress steps, each waiting up to
    // installerStepWait for its end, before the run asks whether to keep
    // waiting for it; a wait for an installer started earlier is the same.
    int installerMaxSteps = 241;
    std::chrono::milliseconds installerStepWait{2000};
};

class InstallRun {
  public:
    // How a run ended.
    enum class End {
        WorkFolderFailed,
        DownloadFailed,
        SignatureFailed,
        InstallerTimedOut,
        InstallerFailed,
        NotAnInstaller,  // the package was only downloaded
        Installed,
    };

    InstallRun(RunInput input, RunServices services, InstallView& view,
               CandidateAddresses& candidates);
    // The whole run; the thread's exit value is this end.
    End run();

  private:
    struct Paths {
        std::string workFolder;
        std::string package;
        bool installer = false;
    };

    // The steps of a run, in order.
    bool prepareWorkFolder(Paths& paths);
    End failWorkFolder();
    std::string chooseAddress();
    void makePaths(Paths& paths);
    DownloadResult download(const std::string& chosen, const std::string& package,
                            platform::PackageDigests& digests);
    // package tells where a full disk is.
    End failDownload(DownloadResult result, const std::string& package);
    End finishDownloadOnly();
    End verifyAndInstall(const Paths& paths, std::unique_ptr<platform::PackageDigests> digests);
    End install(const Paths& paths);
    End adoptRunningInstaller(InstallerLock& lock, const Paths& paths);
    End complete(int steps);

    // The installer's steps.
    InstallerCommand installerCommandOfRun() const;
    // Into m_installerLock; it stays empty when the file cannot be opened.
    void openInstallerLock(const Paths& paths);
    // Round after round while the user keeps waiting; false once they stop.
    bool waitWhileAsked(StepWait& wait, const std::function<bool()>& stepDone);
    End stopWaiting();
    // label is the event's; a start error names its cause in the box.
    End failInstaller(const std::string& label, int startError = 0);
    // The package and its resume file are done with; the lock forgets it.
    void removeInstalledPackage(const std::string& package, InstallerLock* lock);

    // Steps shared by several ends.
    void showFailure();
    // A box about the package; an answer that gives it up removes it.
    void askAboutPackage(MessageKind kind, const std::string& package);
    void report(const std::string& category, const std::string& action,
                const std::string& label = {});
    std::string runLabel() const;
    std::string text(const std::string& group, const std::string& key) const;

    RunInput m_input;
    RunServices m_services;
    InstallView& m_view;
    CandidateAddresses& m_candidates;
    std::uint64_t m_t0 = 0, m_t1 = 0, m_t2 = 0;
    bool m_cdn = false;
    // Held from before the download to the installer's end, and handed on to it.
    std::optional<InstallerLock> m_installerLock;
};

// The download time bucket: "0s", "[1~10s]", "[11~20s]", ...
std::string downloadTimeBucket(std::uint64_t seconds);

}  // namespace install
