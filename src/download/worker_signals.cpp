/*
 * Lets a worker's wait between requests end early, and works out how long that wait should be.
 */
#include "download/worker_signals.h"

#include <algorithm>

void WorkerSignals::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(lock, duration, [this] { return m_stop; });
}

void WorkerSignals::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
}

std::chrono::milliseconds retryPause(int failedRequests, std::chrono::milliseconds first,
                                     std::chrono::milliseconds longest) {
    auto pause = first;
    // With first 500 ms, longest 3000 ms and failedRequests 4, pause grows to 1000, 2000, 4000 and
    // is cut to 3000.
    for (int n = 1; n < failedRequests && pause < longest; ++n) pause *= 2;
    return std::min(pause, longest);
}
