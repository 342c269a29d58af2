/*
 * Turns byte counts into one terminal line, redrawn in place at most every 200 ms until the
 * download is complete; a mutex guards updates and finish().
 */
#include "tools/fetch_progress.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out) : m_out(out) {}

void TerminalProgress::UpdateProgress(std::int64_t downloaded, std::int64_t total) {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    // Bytes present at the first call do not count as speed: 300 MiB then and 400 MiB ten seconds
    // after construction give 10 MiB/s.
    if (m_firstSeen < 0) m_firstSeen = downloaded;
    const bool complete = total > 0 && downloaded >= total;
    if (!complete && m_drawn && now - m_lastDraw < kRedrawInterval) return;
    m_lastDraw = now;
    m_drawn = true;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double speed = seconds > 0 ? (downloaded - m_firstSeen) / seconds : 0;
    const double percent = total > 0 ? 100.0 * downloaded / total : 0;
    // Stays 0 while the speed or the total is unknown.
    const long left =
        speed > 0 && total > downloaded ? static_cast<long>((total - downloaded) / speed) : 0;
    std::fprintf(m_out, "\r%6.2f%%  %8.2f MiB/s  %ld:%02ld left   ", percent > 100 ? 100 : percent,
                 speed / 1048576, left / 60, left % 60);
    std::fflush(m_out);
}

void TerminalProgress::finish() {
    std::lock_guard lock(m_mutex);
    if (m_drawn) std::fputc('\n', m_out);
    // A second finish() adds no further newline.
    m_drawn = false;
}
