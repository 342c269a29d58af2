// One Setup session, from the window's start to the end of the program:
// the product record, where things go, the checks before a run, the
// candidate addresses, the retry state, the runs themselves and the start
// of the installed product. UI-free: the window shows what it answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/configure.h"
#include "install/candidate_addresses.h"
#include "install/install_run.h"
#include "install/install_view.h"
#include "install/machine_info.h"
#include "install/message_kind.h"
#include "install/session_services.h"
#include "install/work_folder.h"
#include "platform/private_folder.h"

namespace install {

// The outcome of the checks before a run.
struct RunCheck {
    enum class Outcome {
        Ready,
        RunGoing,             // a run has not ended yet
        ProductRunning,       // the product's program runs
        ProcessesUnreadable,  // the process list cannot be read
        NoRoom,               // too little free space for the folder
        FolderUnusable,       // the folder cannot be made or written
    };
    Outcome outcome = Outcome::Ready;
    // Where the run installs; for NoRoom and FolderUnusable the folder refused.
    std::string installFolder;
    platform::FolderRefusal refusal = platform::FolderRefusal::None;  // FolderUnusable only

    bool ready() const { return outcome == Outcome::Ready; }
    // The box that tells the user why there is no run; nothing when the
    // refusal is silent (or there is none).
    std::optional<MessageKind> box() const;
};

// What the Start button does.
struct Launch {
    std::string commandLine;  // the product's program, quoted
    int waitSeconds = 0;      // how long the waiting window shows; 0: none
};

class SetupSession {
  public:
    explicit SetupSession(SessionServices services);
    // Waits for a run still going.
    ~SetupSession();
    SetupSession(const SetupSession&) = delete;
    SetupSession& operator=(const SetupSession&) = delete;

    // Reads the skin's configuration labels, loads the product record (the
    // configuration service first, then the labels), sets up the download
    // folder and the log file beside it, logs the start facts and sends the
    // start events.
    void open(const CConfigure::LabelLookup& labels, const ScreenSize& screen);

    const CConfigure& product() const { return *m_product; }
    std::int32_t downloaderId() const { return m_downloaderId; }

    // Paths. The typed folder is what the path edit shows.
    std::filesystem::path defaultInstallRoot() const;
    // The folder the product installs into: the typed folder with the
    // product's folder name, made absolute against the working folder.
    std::string installFolder(const std::string& typedFolder) const;
    // Software_name as one path component.
    std::string productFolderName() const;
    // Where a package that is no installer goes; empty when no folder can
    // be used.
    const std::string& downloadFolder() const { return m_downloadFolder; }
    // The work folder chosen when the session opened, or by the last run
    // that had to choose again; nothing when no folder could be made.
    std::optional<std::filesystem::path> workFolder() const;
    // The package's path, for the run and for showing it after the run.
    std::string packagePath() const;
    // The diagnostic log's file, beside the download folder; empty when
    // there is none. It stays there for the whole session.
    const std::string& logFile() const { return m_logFile; }
    // The package installs the product (rather than being the download).
    bool packageIsInstaller() const;

    // The Install press: what the user chose, as events.
    void reportInstallPress(bool improvementPlan, int language,
                            const std::string& typedFolder) const;
    // The checks before a run and what they settle, in order: no run going,
    // the product not running, room on the folder's file system (on one that
    // stores no files, such as /proc, the folder's own refusal), the folder
    // made, a folder free of renames pending for the next restart (reported
    // when it moves), then the product's service stopped.
    RunCheck prepareRun(const std::string& typedFolder);
    // Starts a run into the folder the checks settled on, with the work
    // folder checked again (and chosen again when it went unusable); the
    // view gets its calls from the run's thread. False while a run is going.
    bool startRun(InstallView& view, int language, const std::string& installFolder);
    bool runActive() const { return m_runActive; }
    // A run was started in this session, going or ended. UI thread.
    bool runStarted() const { return m_runStarted; }
    // Waits for the run's thread; the last run's end, or nothing when no run
    // was started. A run may be waiting for its view: the view's thread
    // calls this only once runActive() is false.
    std::optional<InstallRun::End> joinRun();

    // "First", or "Retry" once "Try again" was pressed.
    std::string runLabel() const;
    // "Try again" on the failure page: reports the press; runs from now on
    // are retries.
    void retryAfterFailure();

    // The advice link: reports the press and opens the address the last run
    // chose, or a candidate that fits, when there is one.
    void openAdviceAddress();

    // The Start button: what to start and how long to wait; reports the
    // launch (sent at once when nothing waits).
    Launch prepareLaunch(const std::string& typedFolder);
    // Starts the product's program in its folder; false when it cannot start.
    bool startProduct(const std::string& commandLine) const;

  private:
    // The product's program below the installation folder; empty while the
    // record is not Loaded or when there is none.
    std::string productExePath(const std::string& typedFolder) const;
    std::string adviceAddress() const;
    void readLabels(const CConfigure::LabelLookup& labels);
    void setUpDownloadFolder();
    void keepWorkFolder();
    void logStartFacts(const ScreenSize& screen) const;
    void reportStart(const ScreenSize& screen) const;
    void report(const std::string& category, const std::string& action,
                const std::string& label = {}, bool sendNow = false) const;
    RunInput runInput(int language, const std::string& installFolder) const;

    SessionServices m_services;
    std::unique_ptr<CConfigure> m_product;
    std::int32_t m_downloaderId = 0;
    std::int32_t m_siteLabel = 0;
    std::int32_t m_languageLabel = 0;
    std::int32_t m_waitSeconds = 0;
    std::int32_t m_needStart = 0;
    std::vector<std::string> m_productPages;  // by language
    WorkFolderChoice m_work;
    std::string m_downloadFolder;
    std::string m_logFile;
    CandidateAddresses m_candidates;
    bool m_retry = false;

    std::thread m_worker;
    std::atomic<bool> m_runActive{false};
    bool m_runStarted = false;
    std::optional<InstallRun::End> m_lastEnd;  // written by the run's thread before it ends
};

}  // namespace install
