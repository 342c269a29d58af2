// What the download engine needs from its surroundings: where usage events
// and progress go, whether the network is alive, the clock, and its time
// limits. The defaults are the program's; tests inject their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/proxy_services.h"
#include "base/tls_trust.h"
#include "download/package_identity.h"
#include "download/progress_receiver.h"
#include "platform/package_digests.h"
#include "report/usage_event.h"

struct DownloadLimits {
    // One ranged request: whole transfer and connection set-up.
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds connectTimeout{3000};
    // The facade: no progress for this long sends "NoDownloadSpeed" ...
    std::chrono::milliseconds noSpeedEventAfter{3000};
    // ... and for this long ends the download as stalled.
    std::chrono::milliseconds stallLimit{30000};
    // Pause between passes of the facade's monitor loop.
    std::chrono::milliseconds monitorInterval{20};
    // Pause between failed content-length probes.
    std::chrono::milliseconds probeRetryDelay{100};
    // Re-probes of "Location:" targets.
    int maxLocationReprobes = 10;
    // A request that brought no byte (an error page, a refused connection)
    // is followed by a pause that doubles from the first to the longest, per
    // task, so that a refusing server is not flooded with requests.
    std::chrono::milliseconds firstRetryPause{250};
    std::chrono::milliseconds longestRetryPause{8000};
    // The certificate authorities trusted for HTTPS; the program's by default.
    base::TlsTrust trust = base::TlsTrust::program();
    // Proxies, sign-in and the journal of causes; the program's by default.
    base::ProxyServices proxies = base::ProxyServices::program();
};

struct DownloadEnvironment {
    EventSink report;
    // Where the facade reports progress; null drops it. Must outlive the download.
    IProgressReceiver* progress = nullptr;
    // Told which bytes of the file are final as segments complete; null
    // when nobody digests the file meanwhile. Must outlive the download.
    platform::PackageDigests* digests = nullptr;
    // What the configuration announced of the package; a resume file of
    // another announcement is not continued.
    AnnouncedPackage announced;
    std::function<bool()> networkAlive;
    // Milliseconds of a monotonic clock.
    std::function<std::uint64_t()> tickCount;
    DownloadLimits limits;

    // Events to CUsageReporter, no progress, the host's network test, the
    // steady clock.
    static DownloadEnvironment program();
};
