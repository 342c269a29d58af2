// The process-wide collector of usage events. Queued events are sent one at
// a time, in order, by a sender thread of its own, so a caller waits at most
// for the queue lock (200 ms) and never for the network. Events that must
// leave before the process ends are sent at once on the caller's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "report/custom_dimensions.h"
#include "report/usage_event.h"
#include "weblog/iweblog.h"

class CUsageReporter;

// Events into CUsageReporter::Instance().
EventSink reporterSink();

class CUsageReporter {
  public:
    struct Options {
        report::ReporterFacts facts;
        std::string trackingId;
        // How long Shutdown waits for a send in flight; the statistics
        // client gives up on a transfer after 20 s.
        std::chrono::milliseconds shutdownWait = std::chrono::seconds(21);
    };

    // The instance, made on first use with the running program's facts and a
    // client from CreateExportObj; it lives until the process exits.
    static CUsageReporter& Instance();

    // client may be null (nothing is sent then). The reporter keeps it until
    // no send uses it any more, also when a send outlives Shutdown.
    CUsageReporter(std::shared_ptr<IWebLog> client, Options options);
    ~CUsageReporter();
    CUsageReporter(const CUsageReporter&) = delete;
    CUsageReporter& operator=(const CUsageReporter&) = delete;

    // Queued (0) or, with sendNow, sent at once (the client's result, -1
    // without a client).
    int Report(const std::string& category, const std::string& action, const std::string& label,
               bool sendNow = false);
    void SetProductInfo(std::int32_t siteId, const std::string& productName,
                        const std::string& downloadUrl);
    std::string BuildCustomDimensions() const;
    // Stops the sender; queued events are discarded. Runs once.
    void Shutdown();

  private:
    struct State;

    static void runSender(std::shared_ptr<State> state);
    void stopSender();

    std::shared_ptr<State> m_state;
    std::thread m_sender;
    std::once_flag m_shutdownOnce;
};
