// Starting a run: the Install button, the checks before a run, the running
// page and the worker that runs it.
#include <QCoreApplication>
#include <filesystem>

#include "app/install_ui_main_wnd.h"
#include "base/printf_template.h"
#include "install/completion.h"
#include "install/language_rules.h"
#include "install/language_texts.h"
#include "install/pre_install_checks.h"
#include "skin/toolkit/skin_button.h"
#include "skin/toolkit/skin_container.h"

namespace {

constexpr int kRunningPage = 1;
constexpr int kFinishedBlock = 1;
constexpr const char* kRunningBackground = "skin/backgroud_complete.png";
constexpr int kRunWaitStepMs = 20;

// The product's background service, by Software_id.
const char* serviceOf(std::int32_t softwareId) {
    switch (softwareId) {
        case 6:
            return "QuornhavenWinAdService";
        case 105:
            return "QuornhavenDataRecoveryService";
        default:
            return nullptr;
    }
}

}  // namespace

InstallUIMainWnd::~InstallUIMainWnd() {
    WaitForRun();
}

void InstallUIMainWnd::onInstallClick() {
    report("DownloaderInfo00", "ClickInstall001");
    report("Download", "2.DownStart");
    report("Other", "ImprovementPlan",
           m_pImprovementCheck && m_pImprovementCheck->isSelected() ? "Enable" : "Disabled");
    report("Other", "SetLanguage", install::languageEventName(m_nLanguage));
    if (controlText("install_file_path_edit").toStdString() != m_strDefaultRoot) {
        report("Other", "SetPath");
    }
    StartInstall();
}

int InstallUIMainWnd::StartInstall() {
    // The skin cannot offer a second start while a run goes on; this makes sure.
    if (m_runActive) return -1;
    if (!AppIsRunning()) return -1;
    if (!CheckInstallPath()) return -1;
    StopProductServices();
    resize(kWindowWidth, kCompactHeight);
    centerOver(nullptr);
    setControlText("install_label",
                   QString::fromStdString(base::formatWithDouble(m_strProgressFormat, 0.0)));
    for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"})
        setControlVisible(name, false);
    setControlText("start_app", QString::fromStdString(install::languageText(
                                    package(), "install_page", "start_app", m_nLanguage)));
    if (m_worker.joinable()) m_worker.join();  // the last run has ended
    m_runActive = true;
    m_worker = std::thread(&InstallUIMainWnd::InstallThreadFunc, this, runInput());
    setControlBackground("backgroudlayout", kRunningBackground);
    StartSlideshow();
    return 0;
}

install::RunInput InstallUIMainWnd::runInput() const {
    install::RunInput input;
    input.product = m_pConfig->copyRecord();
    input.downloadUrls = m_pConfig->downloadUrls;
    input.language = m_nLanguage;
    input.retry = m_bRetry;
    input.downloaderId = m_nDownloaderId;
    input.needStart = m_nNeedStart;
    input.installDir = GetInstallDir();
    input.downloadDir = m_strDownloadDir;
    const std::string pageLabel = install::productPageLabel(m_nLanguage);
    if (!pageLabel.empty()) input.productPageUrl = configureLabel(pageLabel.c_str());
    return input;
}

void InstallUIMainWnd::InstallThreadFunc(install::RunInput input) {
    install::InstallRun run(std::move(input), m_services.run, *this);
    m_lastEnd = run.run();
    m_runActive = false;
}

std::optional<install::InstallRun::End> InstallUIMainWnd::WaitForRun() {
    // The run may be waiting for the UI thread (a box, a queued change).
    while (m_runActive) QCoreApplication::processEvents(QEventLoop::AllEvents, kRunWaitStepMs);
    if (m_worker.joinable()) m_worker.join();
    return m_lastEnd;
}

bool InstallUIMainWnd::AppIsRunning() {
    switch (install::productProcessState(m_pConfig->Process_name)) {
        case install::ProcessState::NotRunning:
            return true;
        case install::ProcessState::Running:
            ShowMessageBox(install::MessageKind::ProductRunning);
            return false;
        default:
            return false;  // the process list cannot be read: no run, no message
    }
}

bool InstallUIMainWnd::CheckInstallPath() {
    if (!CheckFreeSpace()) return false;
    std::string folder = GetInstallDir();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (!std::filesystem::is_directory(folder, ignored)) {
        ShowMessageBox(install::MessageKind::PathError);
        return false;
    }
    folder =
        install::folderFreeOfPendingRenames(m_services.machineStore(), folder, m_services.report);
    std::string downloadDir;
    std::string productName;
    std::string downloadUrl;
    InitDefaultPaths(downloadDir, productName, downloadUrl);
    m_strInstallDir = folder;
    if (m_strInstallDir.find(productName) == std::string::npos) {
        m_strInstallDir += "/" + productName;
    }
    setControlText("install_file_path_edit", QString::fromStdString(m_strInstallDir));
    selectTab("main_tablayout", kRunningPage);
    selectTab("page_layout", kFinishedBlock);
    return true;
}

bool InstallUIMainWnd::CheckFreeSpace() {
    if (install::hasRoomFor(GetInstallDir())) return true;
    ShowMessageBox(install::MessageKind::NoEnoughSpace);
    return false;
}

int InstallUIMainWnd::StopProductServices() {
    const char* service = serviceOf(m_pConfig->Software_id);
    if (service == nullptr) return 0;
    return static_cast<int>(m_services.stopService(service));
}

// A relative path would mean something else to the installer and to the
// product's start: it is taken from Setup's working folder once, here.
std::string InstallUIMainWnd::GetInstallDir() const {
    const std::string folder = install::installDirFromEdit(
        controlText("install_file_path_edit").toStdString(), m_strProductFolder);
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

std::string InstallUIMainWnd::runLabel() const {
    return m_bRetry ? "Retry" : "First";
}
