#include "download/download_impl.h"

#include <easylogging++.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "download/cdn_address.h"
#include "download/downloader.h"
#include "platform/ca_certificates.h"

namespace {

constexpr int kWorkers = 10;
constexpr double kNoSampleMinimum = 102400.0;

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Lowest and highest speed seen between two growths of the downloaded count.
struct SpeedRange {
    double minimum = kNoSampleMinimum;
    double maximum = 0.0;

    void add(std::int64_t bytes, std::int64_t elapsedMs) {
        if (elapsedMs <= 0) return;
        const double speed = bytes / 1024.0 / 1024.0 / (elapsedMs / 1000.0);
        if (speed > maximum) maximum = speed;
        if (speed < minimum) minimum = speed;
    }
};

void reportStatistics(const CDownloader& downloader, bool cdn, const SpeedRange& speeds,
                      const DownloadEnvironment& environment) {
    const double averageMb =
        std::trunc(static_cast<double>(downloader.averageSpeed()) / 1048576 * 100) / 100;
    const std::string average = format("%.1fMB/s", averageMb);
    LOG(INFO) << " Average speed: " << average;
    environment.report({"DownloadSpeed", cdn ? "CDN" : "Server", average});
    environment.report(
        {"DownloaderInfo", "TotalRequestTimes", std::to_string(downloader.info().requestTimes)});
    const std::string minimum = format("%.1f MB/s", speeds.minimum);
    const std::string maximum = format("%.1f MB/s", speeds.maximum);
    environment.report({"DownloaderInfo00", "DownloadRateMin", minimum});
    environment.report({"DownloaderInfo00", "DownloadRateMax", maximum});
    LOG(INFO) << " Download speed range " << minimum << " - " << maximum;
}

void reportProgress(const DownloadEnvironment& environment, std::int64_t downloaded,
                    std::int64_t total) {
    if (environment.progress != nullptr) environment.progress->UpdateProgress(downloaded, total);
}

// Watches a running download until the driver stops by itself (no result) or
// a stop rule fires (its result).
std::optional<DownloadResult> monitor(CDownloader& downloader, bool cdn, SpeedRange& speeds,
                                      const DownloadEnvironment& environment) {
    const auto& limits = environment.limits;
    // Progress is only ever more bytes than seen before: a whole-file stream
    // that starts over fetches again what it had, and one cut short each
    // time would otherwise look alive for ever.
    std::int64_t mostBytes = 0;
    auto lastTick = static_cast<std::int64_t>(environment.tickCount());
    bool noSpeedSent = false;
    for (;;) {
        if (!environment.networkAlive()) return DownloadResult::NoNetwork;
        const DownloadInfo info = downloader.info();
        const auto tick = static_cast<std::int64_t>(info.tick);
        if (info.downloaded > mostBytes) {
            speeds.add(info.downloaded - mostBytes, tick - lastTick);
            mostBytes = info.downloaded;
            lastTick = tick;
        } else if (limits.proxies.signIn->waiting()) {
            // Waiting for the person to sign in to the proxy is no stall.
            lastTick = tick;
        } else {
            const std::int64_t idle = tick - lastTick;
            if (idle >= limits.noSpeedEventAfter.count() && !noSpeedSent) {
                environment.report({"DownloaderInfo00", "NoDownloadSpeed", ""});
                noSpeedSent = true;
            }
            if (idle >= limits.stallLimit.count()) {
                return downloader.lastRequestEnd() == RequestEnd::Short
                           ? DownloadResult::ShortAnswers
                           : DownloadResult::Stalled;
            }
        }
        const std::int64_t segments = downloader.tasksCount();
        if (cdn && info.requestTimes > 3 * segments) {
            LOG(INFO) << " ---cdn fail:" << info.requestTimes << " > 3 * " << segments;
            return DownloadResult::CdnOverused;
        }
        if (downloader.state() == CDownloader::State::Stopping) return std::nullopt;
        reportProgress(environment, info.downloaded, downloader.contentLength());
        // Polling on a short sleep keeps the observable timings without
        // spinning a core.
        std::this_thread::sleep_for(limits.monitorInterval);
    }
}

// A file that got no byte is no start worth keeping: nothing of a failed
// download is left but what a later run resumes.
void removeIfEmpty(const std::string& localPath, const std::string& resumeFilePath) {
    std::error_code error;
    if (std::filesystem::file_size(localPath, error) != 0 || error) return;
    std::filesystem::remove(localPath, error);
    std::filesystem::remove(resumeFilePath, error);
    LOG(INFO) << " Removed the empty file " << localPath;
}

// One download from its start to its stop; the downloader is gone, and the
// file closed, when it returns.
DownloadResult download(const std::string& address, const std::string& localPath,
                        const std::string& resumeFilePath, const DownloadEnvironment& environment) {
    const bool cdn = isCdnAddress(address);
    CDownloader downloader(address, localPath, resumeFilePath, kWorkers, environment);
    if (const errorcode init = downloader.downloadInit("Download"); init != errorcode::Success) {
        downloader.stop();
        downloader.join();
        return init == errorcode::NoSpace ? DownloadResult::NoSpace : DownloadResult::Failed;
    }
    downloader.start();
    SpeedRange speeds;
    const auto stopped = monitor(downloader, cdn, speeds, environment);
    downloader.stop();
    downloader.join();
    if (downloader.noSpace()) return DownloadResult::NoSpace;
    if (stopped) return *stopped;

    downloader.updateInfo();
    const std::int64_t contentLength = downloader.contentLength();
    if (downloader.info().downloaded < contentLength) return DownloadResult::Failed;
    if (!downloader.started()) {
        reportProgress(environment, contentLength, contentLength);
        return DownloadResult::Complete;
    }
    reportStatistics(downloader, cdn, speeds, environment);
    return DownloadResult::Complete;
}

}  // namespace

DownloadResult CDownLoadImpl::SuperDownloadFile(const std::string& address,
                                                const std::string& localPath,
                                                const DownloadEnvironment& environment) {
    // Both stores the run relies on, in the log that the signature check
    // writes to later.
    LOG(INFO) << " CA certificates: " << platform::describe(environment.limits.trust.system)
              << "; for code signatures: "
              << platform::describe(platform::codeSigningCaCertificates());
    const std::string resumeFilePath = localPath + ".xml";
    const DownloadResult result = download(address, localPath, resumeFilePath, environment);
    if (result != DownloadResult::Complete) removeIfEmpty(localPath, resumeFilePath);
    return result;
}
