// The session's start and its paths.
#include "install/setup_session.h"

#include <easylogging++.h>

#include "base/funtion_impl.h"
#include "base/logging.h"
#include "install/completion.h"
#include "install/path_rules.h"
#include "install/pre_install_checks.h"
#include "skin/data/language_table.h"

namespace install {

// m_product stays null until open() has run, and the methods that read the record dereference it
// unchecked, so open() has to come first.
SetupSession::SetupSession(SessionServices services) : m_services(std::move(services)) {}

SetupSession::~SetupSession() {
    // Destroying a std::thread that is still joinable ends the program, so the run's thread is
    // joined before the members go.
    if (m_worker.joinable()) m_worker.join();
}

void SetupSession::open(const CConfigure::LabelLookup& labels, const ScreenSize& screen) {
    m_retry = false;
    // The labels come first because they supply the three ids the record is made with.
    readLabels(labels);
    m_product = m_services.makeConfigure(m_downloaderId, m_languageLabel, m_siteLabel);
    config::loadProductConfiguration(*m_product, labels);
    m_candidates.reset(m_product->downloadUrls);
    // Needs the loaded record for the package's names, and comes before logStartFacts so that the
    // start facts reach the log file configured here.
    setUpDownloadFolder();
    logStartFacts(screen);
    m_services.setProductInfo(m_product->Site_id, m_product->Software_name,
                              m_product->Download_url);
    reportStart(screen);
}

// A label's text read as a number the way atol does: garbage gives 0.
void SetupSession::readLabels(const CConfigure::LabelLookup& labels) {
    const auto number = [&labels](std::string_view name) {
        return config::parseLong32(FuntionImpl::ToAnsi(labels(name)));
    };
    m_downloaderId = number("Downloader_id");
    m_siteLabel = number("Site_id");
    m_languageLabel = number("Language_id");
    m_waitSeconds = number("Gif_duration");
    m_needStart = number("NeedStart_flag");
    // One entry is pushed for each language in order, whatever the lookup returns, so that the
    // index is the language number.
    m_productPages.clear();
    for (int language = 0; language < skin::kLanguageCount; ++language)
        m_productPages.push_back(labels(productPageLabel(language)));
}

// The work folder is chosen once, here, so that the log and every run of
// the session share it and a run can resume what the last one left.
void SetupSession::setUpDownloadFolder() {
    // Cleared before the state is tested: with a record that is not Loaded, workFolder() answers
    // nothing and the download folder and log file are empty.
    m_work = {};
    m_downloadFolder.clear();
    m_logFile.clear();
    if (m_product->state != ConfigState::Loaded) return;
    // The work folder must be settled before initDefaultPaths, which uses it for installers and as
    // the fallback for other packages.
    m_work = WorkFolderChooser(workFolderRoots(m_services.run.folders))
                 .choose(packageBaseName(*m_product), packageIsInstaller());
    if (const auto paths = initDefaultPaths(*m_product, m_services.run.folders, m_work.folder)) {
        m_downloadFolder = paths->downloadDir.string();
        m_logFile = m_downloadFolder + "/" + packageFileName(*m_product) + ".log";
        base::configureLogFile(m_logFile);
    }
    // Logged last, so that the choice is written to the log file when one was just configured.
    logWorkFolderChoice(m_work);
}

void SetupSession::keepWorkFolder() {
    // Copied before m_work is replaced, to tell whether the folder moved; an unchanged folder with
    // no refusals is not logged again. packagePath() reads m_work on each call, so an installer's
    // path follows the move.
    const std::filesystem::path before = m_work.folder;
    m_work = WorkFolderChooser(workFolderRoots(m_services.run.folders))
                 .keep(m_work, packageBaseName(*m_product), packageIsInstaller());
    if (m_work.folder != before || !m_work.refused.empty()) logWorkFolderChoice(m_work);
}

void SetupSession::logStartFacts(const ScreenSize& screen) const {
    // On Linux "/proc/self/exe" leads to the running program's own file.
    LOG(INFO) << " Downloader version: " << FuntionImpl::GetFileVersionText("/proc/self/exe");
    LOG(INFO) << " Screen: " << screen.width << "*" << screen.height << ", " << screen.scale;
    LOG(INFO) << " Request For Product Config -- [Downloader Id]: " << m_downloaderId
              << " [Site Id]: " << m_siteLabel << " [Language Id]: " << m_languageLabel;
    m_product->printContent();
}

void SetupSession::reportStart(const ScreenSize& screen) const {
    report("CrashRate", "Start");
    const MachineFacts facts{FuntionImpl::GetOSName(), FuntionImpl::IsWow64(),
                             m_services.uiLocaleName(), screen.width, screen.height};
    reportMachineOnce(m_services.run.machineStore(), facts, m_services.run.report);
    report("Download", "1.Launch");
}

void SetupSession::report(const std::string& category, const std::string& action,
                          const std::string& label, bool sendNow) const {
    m_services.run.report({category, action, label, sendNow});
}

std::filesystem::path SetupSession::defaultInstallRoot() const {
    return install::defaultInstallRoot(m_services.run.folders);
}

std::string SetupSession::productFolderName() const {
    // The empty name makes installDirFromEdit append nothing, so without a loaded record the typed
    // folder stands as it is.
    if (m_product->state != ConfigState::Loaded) return "";
    return install::productFolderName(*m_product);
}

// A relative path would mean something else to the installer and to the
// product's start: it is taken from Setup's working folder once, here.
std::string SetupSession::installFolder(const std::string& typedFolder) const {
    // The product's folder is appended before the path is made absolute: "Apps" typed with working
    // folder "/home/u" and product "Tool" gives "/home/u/Apps/Tool".
    const std::string folder = installDirFromEdit(typedFolder, productFolderName());
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    // A failure falls back to the path as typed instead of throwing.
    return error ? folder : absolute.string();
}

std::optional<std::filesystem::path> SetupSession::workFolder() const {
    // Inside the session an empty path stands for "no folder"; callers get nullopt instead.
    if (m_work.folder.empty()) return std::nullopt;
    return m_work.folder;
}

std::string SetupSession::packagePath() const {
    // The work folder gets the closing "/" that install::packagePath expects. An empty one stays
    // empty, because "/" alone would name the root of the file system.
    return install::packagePath(
        *m_product, m_work.folder.empty() ? std::string() : m_work.folder.string() + "/",
        m_downloadFolder);
}

bool SetupSession::packageIsInstaller() const {
    // The same test on the same field as in the path rules; if the two differed, the work folder
    // would be chosen for one kind of package and the file placed as another.
    return FuntionImpl::EndsWithExe(m_product->Extra_download_url);
}

}  // namespace install
