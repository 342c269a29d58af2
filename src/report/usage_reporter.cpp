#include "report/usage_reporter.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <optional>

#include "base/funtion_impl.h"
#include "base/settings.h"
#include "base/timed_lock.h"
#include "report/usage_event.h"

namespace {

constexpr auto kQueueLockWait = std::chrono::milliseconds(200);
constexpr auto kCallerSendWait = std::chrono::seconds(3);
constexpr const char* kAppName = "Downloader";

}  // namespace

// Everything the sender thread uses; shared so that a send still running
// after Shutdown's wait keeps its client and queue alive.
struct CUsageReporter::State {
    State(std::shared_ptr<IWebLog> c, Options o) : client(std::move(c)), options(std::move(o)) {}

    const std::shared_ptr<IWebLog> client;
    const Options options;

    base::TimedLock queueLock;
    std::condition_variable_any queueChanged;
    std::deque<UsageEvent> queue;  // guarded by queueLock
    bool stopping = false;         // guarded by queueLock

    mutable std::mutex productLock;
    report::ProductFacts product;  // guarded by productLock

    // One send at a time on the client, from the sender or a caller.
    base::TimedLock sendLock;

    std::promise<void> senderDone;

    std::string customDimensions() const {
        std::lock_guard lock(productLock);
        return report::buildCustomDimensions(options.facts, product);
    }

    int send(const UsageEvent& event) {
        std::unique_lock lock(sendLock);
        return sendLocked(event);
    }

    // A caller (the window, on its way out) gives up after a while: the
    // sender may be waiting for the window to answer a proxy's sign-in box.
    int sendFromCaller(const UsageEvent& event) {
        std::unique_lock lock(sendLock, kCallerSendWait);
        return lock.owns_lock() ? sendLocked(event) : -1;
    }

    int sendLocked(const UsageEvent& event) {
        const std::string dimensions = customDimensions();
        return client->SendEvent(options.trackingId.c_str(), kAppName,
                                 options.facts.version.c_str(), event.category.c_str(),
                                 event.action.c_str(), event.label.c_str(), dimensions.c_str());
    }

    // Drops the event when the lock is not free within 200 ms or the
    // reporter is stopping.
    void enqueue(UsageEvent event) {
        std::unique_lock lock(queueLock, kQueueLockWait);
        if (!lock.owns_lock() || stopping) return;
        queue.push_back(std::move(event));
        queueChanged.notify_one();
    }

    // The next event, or nothing once stopping.
    std::optional<UsageEvent> next() {
        for (;;) {
            std::unique_lock lock(queueLock, kQueueLockWait);
            if (!lock.owns_lock()) continue;
            queueChanged.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return std::nullopt;
            UsageEvent event = std::move(queue.front());
            queue.pop_front();
            return event;
        }
    }
};

CUsageReporter& CUsageReporter::Instance() {
    static CUsageReporter instance = [] {
        Options options;
        options.facts.version = FuntionImpl::GetFileVersionText("/proc/self/exe");
        options.facts.osDescription =
            FuntionImpl::GetOSName() + (FuntionImpl::IsWow64() ? " 64bit" : " 32bit");
        report::splitLocaleName(FuntionImpl::UiLocaleName(), options.facts.language,
                                options.facts.country);
        options.trackingId = base::settings().trackingId;
        return CUsageReporter(std::shared_ptr<IWebLog>(CreateExportObj(), DestroyExportObj),
                              std::move(options));
    }();
    return instance;
}

CUsageReporter::CUsageReporter(std::shared_ptr<IWebLog> client, Options options)
    : m_state(std::make_shared<State>(std::move(client), std::move(options))),
      m_sender(runSender, m_state) {}

CUsageReporter::~CUsageReporter() {
    Shutdown();
}

void CUsageReporter::runSender(std::shared_ptr<State> state) {
    if (state->client) {
        const char* guid = nullptr;
        const char* userId = nullptr;
        state->client->GetUserIdentity(&guid, &userId);
    }
    state->enqueue({"DownloaderInfo00", "launchDownloader001", ""});
    while (const auto event = state->next()) {
        if (state->client) state->send(*event);
    }
    state->senderDone.set_value();
}

EventSink reporterSink() {
    return [](const UsageEvent& event) {
        CUsageReporter::Instance().Report(event.category, event.action, event.label,
                                          event.sendNow);
    };
}

int CUsageReporter::Report(const std::string& category, const std::string& action,
                           const std::string& label, bool sendNow) {
    UsageEvent event{category, action, label};
    if (!sendNow) {
        m_state->enqueue(std::move(event));
        return 0;
    }
    if (!m_state->client) return -1;
    return m_state->sendFromCaller(event);
}

void CUsageReporter::SetProductInfo(std::int32_t siteId, const std::string& productName,
                                    const std::string& downloadUrl) {
    std::lock_guard lock(m_state->productLock);
    m_state->product = {siteId, productName, downloadUrl};
}

std::string CUsageReporter::BuildCustomDimensions() const {
    return m_state->customDimensions();
}

void CUsageReporter::Shutdown() {
    std::call_once(m_shutdownOnce, [this] { stopSender(); });
}

void CUsageReporter::stopSender() {
    {
        std::lock_guard lock(m_state->queueLock);
        m_state->stopping = true;
        m_state->queue.clear();
    }
    m_state->queueChanged.notify_all();
    // A send in flight ends within the client's transfer limit; past the
    // wait the thread is let go and frees the client itself when done.
    auto done = m_state->senderDone.get_future();
    if (done.wait_for(m_state->options.shutdownWait) == std::future_status::ready) {
        m_sender.join();
    } else {
        m_sender.detach();
    }
}
