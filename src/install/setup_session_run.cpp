// The session's runs: the checks before one, its start and its end.
#include "install/language_rules.h"
#include "install/pre_install_checks.h"
#include "install/setup_session.h"
#include "platform/writable_folder.h"

namespace install {

// Ready, RunGoing and ProcessesUnreadable all give nothing, so an empty result does not mean that
// the run may start; a caller has to look at outcome for that.
std::optional<MessageKind> RunCheck::box() const {
    switch (outcome) {
        case Outcome::ProductRunning:
            return MessageKind::ProductRunning;
        case Outcome::NoRoom:
            return MessageKind::NoEnoughSpace;
        case Outcome::FolderUnusable:
            return MessageKind::PathError;
        case Outcome::Ready:
        case Outcome::RunGoing:
        case Outcome::ProcessesUnreadable:
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

RunCheck refused(RunCheck::Outcome outcome) {
    return RunCheck{outcome, {}};
}

}  // namespace

// Tests go from those that change nothing to those that do: the running flag, the product's
// process, room, the folder, then the service. A refusal therefore returns before the service is
// asked to stop. The folder of a Ready result may differ from the one installFolder gave, so the
// run has to use the returned one.
RunCheck SetupSession::prepareRun(const std::string& typedFolder) {
    using Outcome = RunCheck::Outcome;
    if (m_runActive) return refused(Outcome::RunGoing);
    switch (productProcessState(m_product->Process_name, m_services.processRoot)) {
        case ProcessState::Running:
            return refused(Outcome::ProductRunning);
        case ProcessState::Unknown:
            return refused(Outcome::ProcessesUnreadable);
        case ProcessState::NotRunning:
            break;
    }
    std::string folder = installFolder(typedFolder);
    // Room is tested before the folder is made, so a folder that merely lacks room is reported as
    // NoRoom without an attempt to create it.
    if (!hasRoomFor(folder)) {
        // Where no file can be stored, room is not what stops the folder:
        // the reason the system gives for it is.
        const auto refusal = storesNoFiles(folder) ? platform::makeWritableFolder(folder)
                                                   : platform::FolderRefusal::None;
        if (refusal != platform::FolderRefusal::None)
            return RunCheck{Outcome::FolderUnusable, folder, refusal};
        return RunCheck{Outcome::NoRoom, folder};
    }
    if (const auto refusal = platform::makeWritableFolder(folder);
        refusal != platform::FolderRefusal::None) {
        return RunCheck{Outcome::FolderUnusable, folder, refusal};
    }
    // The rename check may hand back another folder, so the product folder's name is looked for
    // afterwards, in the final path. It is appended only when it occurs nowhere in that path,
    // which keeps a folder that already holds the name from getting it twice.
    folder =
        folderFreeOfPendingRenames(m_services.run.machineStore(), folder, m_services.run.report);
    const std::string productFolder = productFolderName();
    if (folder.find(productFolder) == std::string::npos) folder += "/" + productFolder;
    // A service that does not stop leaves the run to go on regardless.
    if (const auto service = productServiceName(m_product->Software_id))
        stopProductService(*service, m_services.stopService);
    return RunCheck{Outcome::Ready, folder};
}

void SetupSession::reportInstallPress(bool improvementPlan, int language,
                                      const std::string& typedFolder) const {
    report("DownloaderInfo00", "ClickInstall001");
    report("Download", "2.DownStart");
    report("Other", "ImprovementPlan", improvementPlan ? "Enable" : "Disabled");
    report("Other", "SetLanguage", languageEventName(language));
    // The comparison is by text, so another spelling of the default folder, such as one with a
    // trailing slash, is reported as a chosen path too.
    if (typedFolder != defaultInstallRoot().string()) report("Other", "SetPath");
}

RunInput SetupSession::runInput(int language, const std::string& installFolder) const {
    RunInput input;
    input.product = m_product->copyRecord();
    input.language = language;
    input.retry = m_retry;
    input.downloaderId = m_downloaderId;
    input.needStart = m_needStart;
    input.installDir = installFolder;
    input.downloadDir = m_downloadFolder;
    input.workFolder = m_work;
    // An index outside the list, negative ones included, leaves productPageUrl as RunInput
    // initialises it.
    if (language >= 0 && language < static_cast<int>(m_productPages.size()))
        input.productPageUrl = m_productPages[static_cast<std::size_t>(language)];
    return input;
}

// The worker keeps a reference to view and the session's this pointer, so both must outlive the
// thread; joinRun waits for it. Returns false, with nothing changed, while a run is active.
bool SetupSession::startRun(InstallView& view, int language, const std::string& installFolder) {
    if (m_runActive) return false;
    // A finished thread stays joinable until it is joined, and assigning a new std::thread over a
    // joinable one terminates the program.
    if (m_worker.joinable()) m_worker.join();  // the last run has ended
    // Each run starts from the record's candidates; what it adds stays
    // visible to the advice link until the next run.
    m_candidates.reset(m_product->downloadUrls);
    keepWorkFolder();
    // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
    // had already ended, and later runs would be refused.
    m_runActive = true;
    m_runStarted = true;
    // The init-capture calls runInput on the calling thread, before the worker starts, so the
    // worker does not read those session members itself. The lambda is mutable because the input
    // is moved out of it.
    m_worker = std::thread([this, &view, input = runInput(language, installFolder)]() mutable {
        InstallRun run(std::move(input), m_services.run, view, m_candidates);
        // The end is stored before the flag drops, so the result is in place once the run counts
        // as over.
        m_lastEnd = run.run();
        m_runActive = false;
    });
    return true;
}

// Blocks until the worker ends. With no thread to join it returns at once with the end stored
// last, which may belong to an earlier run.
std::optional<InstallRun::End> SetupSession::joinRun() {
    if (m_worker.joinable()) m_worker.join();
    return m_lastEnd;
}

std::string SetupSession::runLabel() const {
    return m_retry ? "Retry" : "First";
}

// The press is reported before the flag changes, so the first press after a failure is labelled
// "First" and later ones "Retry".
void SetupSession::retryAfterFailure() {
    report("Download", "8-1.ClickTryAgain", runLabel());
    m_retry = true;
}

}  // namespace install
