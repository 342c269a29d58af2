/*
 * Writes time-stamped lines to an optional log file. The constructor opens the file and keeps the
 * errno of a failed open; after that, line() drops its text while failure() still reaches standard
 * error.
 */
#include "demo/product/installer/install_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace demo::installer {
namespace {

// "2024-05-06 07:08:09.010   text"
std::string logLine(std::chrono::system_clock::time_point when, std::string_view text) {
    // Rounding down, not towards zero, keeps the remainder within 0 to 999 ms, which fits the
    // three digits of the fraction buffer.
    const auto second = std::chrono::floor<std::chrono::seconds>(when);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when - second);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(second);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[sizeof "YYYY-MM-DD hh:mm:ss"];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char fraction[sizeof ".mmm"];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis.count()));
    return std::string(stamp) + fraction + "   " + std::string(text);
}

}  // namespace

InstallLog::InstallLog(const std::optional<std::filesystem::path>& file) {
    if (!file) return;
    // Cleared first so that an old error is not taken for this one. If the failed open leaves
    // errno at 0, EIO stands in, because 0 from openError() means no error.
    errno = 0;
    m_out.open(*file, std::ios::out | std::ios::trunc);
    if (!m_out) m_openError = errno != 0 ? errno : EIO;
}

void InstallLog::line(std::string_view text) {
    if (!m_out.is_open()) return;
    // Flushed at once: the log must tell how far a killed installer got.
    m_out << logLine(std::chrono::system_clock::now(), text) << std::endl;
}

void InstallLog::failure(std::string_view text) {
    line(text);
    std::cerr << text << std::endl;
}

}  // namespace demo::installer
