// What the download workers of one pool share besides the output file: the
// stop that cuts their retry pauses short, the news that the server ignores
// ranges or serves another package, that the disk is full, and how the latest
// request ended. Safe to use from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "download/request_end.h"

class WorkerSignals {
  public:
    // Waits for duration, or less once stop() was called.
    void pause(std::chrono::milliseconds duration);
    // Ends every pause, now and later.
    void stop();

    void reportRangesIgnored() { m_rangesIgnored.store(true); }
    bool rangesIgnored() const { return m_rangesIgnored.load(); }
    // A write found no space left (or the user's quota used up): no request
    // can bring progress until the user makes room.
    void reportNoSpace() { m_noSpace.store(true); }
    bool noSpace() const { return m_noSpace.load(); }
    void reportPackageChanged() { m_packageChanged.store(true); }
    bool packageChanged() const { return m_packageChanged.load(); }

    void noteRequestEnd(RequestEnd end) { m_lastEnd.store(end); }
    RequestEnd lastRequestEnd() const { return m_lastEnd.load(); }

  private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;  // guarded by m_mutex
    std::atomic<bool> m_rangesIgnored{false};
    std::atomic<bool> m_noSpace{false};
    std::atomic<bool> m_packageChanged{false};
    std::atomic<RequestEnd> m_lastEnd{RequestEnd::None};
};

// The pause after the n-th request in a row that brought no byte (n >= 1):
// first, doubling each time, never longer than longest.
std::chrono::milliseconds retryPause(int failedRequests, std::chrono::milliseconds first,
                                     std::chrono::milliseconds longest);
