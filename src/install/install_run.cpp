// The first half of a run: work folder, address choice, stale files, the
// download with its retries and the failure ends of a download.
#include "install/install_run.h"

#include <easylogging++.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/funtion_impl.h"
#include "download/cdn_address.h"
#include "install/path_rules.h"
#include "install/progress_rules.h"
#include "install/source_selection.h"
#include "install/stale_download.h"

namespace install {
namespace {

constexpr int kDownloadAttempts = 4;

// Download progress on its way to the window's bar.
class ProgressToView : public IProgressReceiver {
  public:
    ProgressToView(InstallView& view, std::int32_t downloaderType)
        : m_view(view), m_downloaderType(downloaderType) {}
    void UpdateProgress(std::int64_t downloaded, std::int64_t total) override {
        m_view.ShowProgress(progressPercent(downloaded, total, m_downloaderType));
    }

  private:
    InstallView& m_view;
    std::int32_t m_downloaderType;
};

// The box each failed result shows.
MessageKind boxFor(DownloadResult result) {
    switch (result) {
        case DownloadResult::NoNetwork:
            return MessageKind::NoInternet;
        case DownloadResult::Stalled:
        case DownloadResult::CdnOverused:
            return MessageKind::NetworkTimedOut;
        case DownloadResult::NoSpace:
            return MessageKind::NoEnoughSpace;
        case DownloadResult::Complete:
        case DownloadResult::Failed:
        case DownloadResult::ShortAnswers:
            break;
    }
    return MessageKind::AddressFailed;
}

// What a resumed download must belong to. A record from the skin's labels
// announces nothing it could hold a download to.
AnnouncedPackage announcedPackage(const CConfigure& product) {
    if (product.source == ConfigSource::File) return {};
    return {product.Md5, product.Filesize};
}

}  // namespace

std::string downloadTimeBucket(std::uint64_t seconds) {
    if (seconds == 0) return "0s";
    const std::uint64_t q = seconds / 10;
    const std::uint64_t r = seconds % 10;
    const std::uint64_t from = r == 0 ? (q - 1) * 10 + 1 : q * 10 + 1;
    const std::uint64_t to = r == 0 ? q * 10 : (q + 1) * 10;
    return "[" + std::to_string(from) + "~" + std::to_string(to) + "s]";
}

InstallRun::InstallRun(RunInput input, RunServices services, InstallView& view,
                       CandidateAddresses& candidates)
    : m_input(std::move(input)),
      m_services(std::move(services)),
      m_view(view),
      m_candidates(candidates) {}

InstallRun::End InstallRun::run() {
    m_t0 = m_services.tickCount();
    m_services.beginNetworkAttempt();
    report("DownloaderInfo", "BeginDownload001");
    Paths paths;
    if (!prepareWorkFolder(paths)) return failWorkFolder();
    const std::string chosen = chooseAddress();
    makePaths(paths);
    // A record that names no package has nothing to fetch and no file to name.
    if (paths.package.empty()) return failDownload(DownloadResult::Failed, paths.package);
    if (paths.installer) {
        // An installer left running by an earlier Setup runs from the
        // package: it is waited for, never downloaded into.
        openInstallerLock(paths);
        if (m_installerLock && !m_installerLock->tryLock())
            return adoptRunningInstaller(*m_installerLock, paths);
    }
    // An installer's digests follow its download; a configuration from the
    // skin has no MD5 worth checking.
    auto digests = std::make_unique<platform::PackageDigests>(
        paths.package,
        platform::PackageDigests::Wanted{
            paths.installer && m_input.product->source != ConfigSource::File, paths.installer});
    const DownloadResult result = download(chosen, paths.package, *digests);
    if (result != DownloadResult::Complete) return failDownload(result, paths.package);
    if (!paths.installer) return finishDownloadOnly();
    return verifyAndInstall(paths, std::move(digests));
}

bool InstallRun::prepareWorkFolder(Paths& paths) {
    if (m_input.workFolder.folder.empty()) return false;
    paths.workFolder = m_input.workFolder.folder.string() + "/";
    return true;
}

// No folder could be made at all: the user is told which and why, and may
// try again once it is mended.
InstallRun::End InstallRun::failWorkFolder() {
    report("DownloaderInfo00", "DownloaderFailed", "Unknown");
    const RefusedFolder refused = m_input.workFolder.firstRefusal();
    m_view.ShowFolderFailure(refused.folder.string(), refused.check.refusal);
    showFailure();
    m_view.EndRun();
    m_view.EnableSlideTimer(false);
    return End::WorkFolderFailed;
}

std::string InstallRun::chooseAddress() {
    const CConfigure& product = *m_input.product;
    const std::string landing = resolveLandingPageUrl(
        product.Cnet_download_url, m_services.fetchPage, m_services.probeHeaders);
    if (!landing.empty()) m_candidates.add(landing);
    const UninstallValues uninstall(m_services.machineStore(), product.Software_name);
    const std::string chosen = checkRemotePath(m_candidates.list(), uninstall.isCdnForbidden());
    m_candidates.choose(chosen);
    m_t1 = m_services.tickCount();
    std::ostringstream took;
    took << static_cast<double>(m_t1 - m_t0);
    LOG(INFO) << " Speed-Test Totally Take " << took.str() << " ms";
    m_services.logProxyConfig();
    return chosen;
}

void InstallRun::makePaths(Paths& paths) {
    const CConfigure& product = *m_input.product;
    paths.installer = FuntionImpl::EndsWithExe(product.Extra_download_url);
    paths.package = packagePath(product, paths.workFolder, m_input.downloadDir);
    if (paths.package.empty()) return;
    cleanStaleDownload(paths.package, product.Software_version, product.Md5, product.Md5_extra);
}

DownloadResult InstallRun::download(const std::string& chosen, const std::string& package,
                                    platform::PackageDigests& digests) {
    m_view.EnableSlideTimer(true);
    ProgressToView progress(m_view, m_input.product->Downloader_type);
    m_cdn = isCdnAddress(chosen);
    const AnnouncedPackage announced = announcedPackage(*m_input.product);
    report("Download", "3.Downloading...", runLabel());
    DownloadResult result = DownloadResult::Failed;
    for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
        result = m_services.download(chosen, package, announced, progress, digests);
        if (result == DownloadResult::Complete) {
            if (attempt > 1) {
                LOG(INFO) << "Success，The Retry Frequency is: " << attempt - 1;
                report("Download", "4.DownFinsh", "AutoRetry");
            }
            break;
        }
        // Another attempt would only fill the disk again.
        if (result == DownloadResult::NoSpace) break;
        // A server that keeps sending less than it announces does so on the
        // next attempt too: the user hears of it now and may try again later.
        if (attempt == kDownloadAttempts || result == DownloadResult::ShortAnswers) {
            LOG(INFO) << " The Retry Frequency is: " << attempt - 1;
            break;
        }
        LOG(INFO) << " The Retry Frequency is: " << attempt - 1;
        report("Download", "3.Downloading...", "AutoRetry");
    }
    if (result == DownloadResult::CdnOverused) {
        // A CDN that failed too often: one attempt on another candidate.
        const std::vector<std::string> candidates = m_candidates.list();
        const auto other = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const std::string& url) { return url != chosen; });
        if (other != candidates.end()) {
            std::error_code ignored;
            std::filesystem::remove(package + ".xml", ignored);
            LOG(INFO) << " Use New Url: " << *other;
            m_cdn = isCdnAddress(*other);
            report("Download", "3.Downloading...", runLabel());
            m_candidates.choose(*other);
            result = m_services.download(*other, package, announced, progress, digests);
        }
    }
    m_t2 = m_services.tickCount();
    const std::string bucket = downloadTimeBucket((m_t2 - m_t1) / 1000);
    LOG(INFO) << " Download Totally Takes about " << bucket << " And Send To Server";
    report("DownloadTime", m_cdn ? "CDN" : "Server", bucket);
    return result;
}

InstallRun::End InstallRun::failDownload(DownloadResult result, const std::string& package) {
    const std::string code = std::to_string(resultCode(result));
    report("Other", "DownErrorCode", "error" + code);
    report("DownloaderInfo00", "DownloaderFailed", code);
    if (result == DownloadResult::CdnOverused) {
        UninstallValues(m_services.machineStore(), m_input.product->Software_name)
            .countCdnFailure();
    }
    if (result == DownloadResult::NoSpace) {
        // What was written stays for "Try again" once there is room.
        const std::string folder = std::filesystem::path(package).parent_path().string();
        LOG(INFO) << " Download failed: not enough free space in " << folder;
        m_view.ShowSpaceFailure(boxFor(result), folder);
    } else {
        const base::NetworkFailure cause = m_services.lastNetworkFailure();
        if (cause.cause != base::NetworkCause::None)
            LOG(INFO) << " Download failed: " << base::describeForLog(cause);
        m_view.ShowNetworkFailure(boxFor(result), cause);
    }
    showFailure();
    m_view.EndRun();
    m_view.EnableSlideTimer(false);
    return End::DownloadFailed;
}

void InstallRun::showFailure() {
    report("Download", "8.DownFail", runLabel());
    m_view.ShowFailure(text("install_page", "retry_btn"));
}

void InstallRun::askAboutPackage(MessageKind kind, const std::string& package) {
    if (!answerRemovesPackage(kind, m_view.ShowMessageBox(kind))) return;
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    std::filesystem::remove(package + ".xml", ignored);
}

void InstallRun::report(const std::string& category, const std::string& action,
                        const std::string& label) {
    m_services.report({category, action, label});
}

std::string InstallRun::runLabel() const {
    return m_input.retry ? "Retry" : "First";
}

std::string InstallRun::text(const std::string& group, const std::string& key) const {
    return m_services.languageText(group, key, m_input.language);
}

}  // namespace install
