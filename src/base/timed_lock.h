// A lock with one holder at a time that can be taken with a time limit.
// Unlike std::timed_mutex it is built on mutex and condition variable only,
// which thread sanitizers model correctly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace base {

class TimedLock {
  public:
    void lock() {
        std::unique_lock guard(m_mutex);
        m_released.wait(guard, [this] { return !m_held; });
        m_held = true;
    }

    // std::unique_lock's constructor with a timeout calls this.
    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        std::unique_lock guard(m_mutex);
        if (!m_released.wait_for(guard, timeout, [this] { return !m_held; })) return false;
        m_held = true;
        return true;
    }

    void unlock() {
        {
            std::lock_guard guard(m_mutex);
            m_held = false;
        }
        m_released.notify_one();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

}  // namespace base
