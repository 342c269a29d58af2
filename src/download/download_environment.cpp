/*
 * Fills the hooks with the process-wide ones and leaves every other member at its default; ticks
 * come from a steady clock, so setting the system time cannot fake a stall.
 */
#include "download/download_environment.h"

#include "platform/network.h"
#include "report/usage_reporter.h"

DownloadEnvironment DownloadEnvironment::program() {
    DownloadEnvironment environment;
    environment.report = reporterSink();
    environment.networkAlive = [] { return platform::isNetworkAlive(); };
    environment.tickCount = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    return environment;
}
