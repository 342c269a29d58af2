// A one-line progress display for a terminal: percent, speed, time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "download/progress_receiver.h"

class TerminalProgress : public IProgressReceiver {
  public:
    explicit TerminalProgress(std::FILE* out);
    void UpdateProgress(std::int64_t downloaded, std::int64_t total) override;
    // Ends the line so that later output starts on a fresh one.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;

    std::FILE* m_out;
    std::mutex m_mutex;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_lastDraw{};
    std::int64_t m_firstSeen = -1;  // bytes present when watching began
    bool m_drawn = false;
};
