// A statistics client that records event hits and can hold its calls, so
// tests can see what the reporter sends and when.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "weblog/iweblog.h"

// Holds copies, since the pointers passed to SendEvent need not outlive the call.
struct RecordedHit {
    std::string trackingId, appName, appVersion, category, action, label, dimensions;
};

class FakeWebLog : public IWebLog {
  public:
    ~FakeWebLog() override { destroyed->store(true); }

    // Safety bound for waits; tests never rely on it for timing.
    static constexpr auto kPatience = std::chrono::seconds(20);

    int AddUserLog(int, int, const char*, int, int, int, const char*, int, int) override {
        return -1;
    }
    int QueryTools(const char**, int, int) override { return -1; }
    int QueryDownloader(const char**, int, int, int) override { return -1; }
    int ReportLog(int, const char*, const char*, const char*) override { return -1; }

    // While the identity is held this blocks with the mutex released, then answers in any case
    // once the patience runs out. The strings are literals, so the pointers stay valid.
    int GetUserIdentity(const char** guid, const char** userId) override {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kPatience, [this] { return m_identityOpen; });
        *guid = "GUID";
        *userId = "1001";
        return 0;
    }

    int SendEvent(const char* trackingId, const char* appName, const char* appVersion,
                  const char* category, const char* action, const char* label,
                  const char* dimensions) override {
        // Counted before anything can block, so a held send is already included.
        ++*sendCount;
        const int running = ++m_running;
        int seen = m_maxRunning.load();
        // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
        // once the stored value is at least running. Two overlapping sends leave 2.
        while (running > seen && !m_maxRunning.compare_exchange_weak(seen, running)) {
        }
        std::unique_lock lock(m_mutex);
        // Recorded before the wait below, so a test can see that a hit has arrived while its send
        // is still stuck.
        m_hits.push_back({trackingId, appName, appVersion, category, action, label, dimensions});
        m_changed.notify_all();
        m_changed.wait_for(lock, kPatience, [this] { return m_sendsOpen; });
        --m_running;
        // Read after the wait and under the lock, so a result set during a hold applies to the
        // held send.
        return m_result;
    }

    void holdIdentity(bool hold) { setFlag(m_identityOpen, !hold); }
    void holdSends(bool hold) { setFlag(m_sendsOpen, !hold); }
    void setResult(int result) {
        std::lock_guard lock(m_mutex);
        m_result = result;
    }

    // Waits until at least count hits arrived; false when they do not
    // within the patience given.
    template <typename Duration = decltype(kPatience)>
    bool waitForHits(std::size_t count, Duration patience = kPatience) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_hits.size() >= count; });
    }
    // Returns a copy, so the caller can walk it while sends go on.
    std::vector<RecordedHit> hits() {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }
    int maxConcurrentSends() const { return m_maxRunning.load(); }

    // Outlive the client, for tests of its release.
    std::shared_ptr<std::atomic<bool>> destroyed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> sendCount = std::make_shared<std::atomic<int>>(0);

  private:
    // The flag changes under the mutex; otherwise a waiter that has just tested it could miss the
    // notification and sleep on.
    void setFlag(bool& flag, bool value) {
        std::lock_guard lock(m_mutex);
        flag = value;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<RecordedHit> m_hits;
    // Both gates start open, so a client that nobody steers never blocks.
    bool m_identityOpen = true;
    bool m_sendsOpen = true;
    int m_result = 0;
    std::atomic<int> m_running{0};
    std::atomic<int> m_maxRunning{0};
};
