/*
 * Spreads the digests of one block over threads and waits for them all. The helper threads persist
 * between calls and sleep on a condition variable until a feed is posted; each result comes back
 * the same way. The calling thread always does the first feed itself, plus those that found no
 * helper.
 */
#include "platform/digest_lanes.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {
namespace {

bool feedOne(const DigestFeed& feed) {
    for (const auto piece : feed.pieces) {
        if (EVP_DigestUpdate(feed.context, piece.data(), piece.size()) != 1) return false;
    }
    return true;
}

}  // namespace

// A helper thread that takes one feed at a time.
class DigestLanes::Lane {
  public:
    Lane() : m_thread([this] { run(); }) {}
    ~Lane() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Keeps only a pointer, so the feed must live until wait returns. Clearing the result under
    // the same lock keeps wait from returning that of the previous feed.
    void post(const DigestFeed& feed) {
        {
            std::lock_guard lock(m_lock);
            m_feed = &feed;
            m_result.reset();
        }
        m_changed.notify_all();
    }

    bool wait() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_result.has_value(); });
        return *m_result;
    }

  private:
    void run() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_feed != nullptr; });
            if (m_stop) return;
            const DigestFeed* feed = m_feed;
            // Cleared before the work starts, so the loop does not take the same feed twice.
            m_feed = nullptr;
            // Digesting runs unlocked, as the lock guards only the handover.
            lock.unlock();
            const bool fed = feedOne(*feed);
            lock.lock();
            m_result = fed;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    const DigestFeed* m_feed = nullptr;  // guarded by m_lock
    std::optional<bool> m_result;        // guarded by m_lock
    bool m_stop = false;                 // guarded by m_lock
    std::thread m_thread;                // last: it starts once the rest exists
};

DigestLanes::DigestLanes() = default;
DigestLanes::~DigestLanes() = default;

bool DigestLanes::update(std::span<const DigestFeed> feeds) {
    if (feeds.empty()) return true;
    try {
        while (m_lanes.size() + 1 < feeds.size()) m_lanes.push_back(std::make_unique<Lane>());
    } catch (const std::system_error&) {
        // No thread to be had: the feeds without a lane go on this one.
    }
    // With three feeds and only one lane to be had, feeds[1] goes to the lane, while feeds[2] and
    // feeds[0] run here.
    const std::size_t onLanes = std::min(m_lanes.size(), feeds.size() - 1);
    for (std::size_t i = 0; i < onLanes; ++i) m_lanes[i]->post(feeds[i + 1]);
    bool fed = true;
    for (std::size_t i = onLanes + 1; i < feeds.size(); ++i) fed = feedOne(feeds[i]) && fed;
    fed = feedOne(feeds[0]) && fed;
    // Every lane is waited for even after a failure, because it still reads the caller's feeds and
    // block; wait therefore stands before the &&.
    for (std::size_t i = 0; i < onLanes; ++i) fed = m_lanes[i]->wait() && fed;
    return fed;
}

}  // namespace platform
