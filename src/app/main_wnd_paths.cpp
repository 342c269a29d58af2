// Folders: the installation path the user sees and picks, the download
// folder and the package's names, and the free-space labels.
#include <filesystem>

#include "app/install_ui_main_wnd.h"
#include "base/printf_template.h"
#include "install/path_rules.h"
#include "platform/disk_space.h"

namespace {

constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

}  // namespace

std::string InstallUIMainWnd::GetPackageBaseName() const {
    return install::packageBaseName(*m_pConfig);
}

std::string InstallUIMainWnd::GetPackageFileName() const {
    return install::packageFileName(*m_pConfig);
}

// The product name is known as soon as the record is; it does not wait for
// a usable download folder.
int InstallUIMainWnd::InitDefaultPaths(std::string& downloadDir, std::string& productName,
                                       std::string& downloadUrl) const {
    // Until the record is loaded the result is 0 and the three outputs keep the caller's values.
    if (m_pConfig->state != ConfigState::Loaded) return 0;
    productName = install::productFolderName(*m_pConfig);
    const auto paths = install::initDefaultPaths(*m_pConfig, m_services.folders);
    // Here 0 comes back with productName already filled, so a caller cannot read 0 as nothing
    // written.
    if (!paths) return 0;
    downloadDir = paths->downloadDir.string();
    downloadUrl = paths->downloadUrl;
    return 1;
}

bool InstallUIMainWnd::PrepareDownloadFolder(std::string& workFolder) const {
    const auto folder = install::prepareWorkFolder(*m_pConfig, m_services.folders);
    if (!folder) return false;
    // The slash lets callers append a file name directly, as DeleteDownloadedPackage does.
    workFolder = folder->string() + "/";
    return true;
}

void InstallUIMainWnd::DeleteDownloadedPackage() const {
    std::string workFolder;
    if (!PrepareDownloadFolder(workFolder)) return;
    const std::string package = workFolder + GetPackageFileName();
    // With an error_code, remove reports instead of throwing, so a package that cannot be deleted
    // does not keep its .xml companion from being removed.
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    std::filesystem::remove(package + ".xml", ignored);
}

int InstallUIMainWnd::BrowseInstallFolder() {
    const std::optional<QString> picked = m_services.pickFolder(this);
    // A picker that hands back no path counts as cancelled.
    if (!picked || picked->isEmpty()) return -1;
    // The space is measured on the folder as picked, before pickedInstallPath turns it into the
    // path the edit shows.
    UpdateSpaceLabels(*picked);
    const std::string path = install::pickedInstallPath(picked->toStdString());
    report("DownloaderInfo00", "DownloadPath");
    setControlText("install_file_path_edit", QString::fromStdString(path));
    return 0;
}

// Returns whether the disk could be read. On failure m_fFreeSpaceGB and the free-space label keep
// their previous values, while the needed-space label is written either way.
bool InstallUIMainWnd::UpdateSpaceLabels(const QString& folder) {
    const auto space = platform::diskSpace(folder.toStdString());
    if (space) {
        // The division runs in double and its quotient is then narrowed to float: 5368709120 bytes
        // give 5.0.
        m_fFreeSpaceGB = static_cast<float>(static_cast<double>(space->totalFree) / kBytesPerGiB);
        showFreeSpace();
    }
    showSpaceNeeded();
    return space.has_value();
}

void InstallUIMainWnd::showFreeSpace() {
    setControlText("space_free", QString::fromStdString(base::formatWithDouble(
                                     m_strSpaceFreeFormat, static_cast<double>(m_fFreeSpaceGB))));
}

void InstallUIMainWnd::showSpaceNeeded() {
    // The size is text taken from a configuration label, hence the string formatter here.
    setControlText("space_need", QString::fromStdString(base::formatWithString(
                                     m_strSpaceNeedFormat, configureLabel("ProductSize"))));
}
