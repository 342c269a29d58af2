/*
 * Logs which proxy served each host and why requests failed, and keeps the latest failure for
 * later readers. One mutex guards the hosts, the failure and the last logged line, so threads can
 * share a journal; beginAttempt clears all three together.
 */
#include "base/network_journal.h"

#include <easylogging++.h>

#include "base/url_parts.h"

namespace base {
namespace {

std::string sourceText(const ProxyChoice& choice) {
    switch (choice.source) {
        case ProxySource::Environment:
            return "environment: " + choice.reason;
        case ProxySource::Desktop:
            return "desktop settings";
        case ProxySource::None:
            break;
    }
    return choice.reason.empty() ? "no proxy settings" : choice.reason;
}

}  // namespace

void NetworkJournal::noteUse(const std::string& address, const std::string& proxy,
                             const ProxyChoice& choice) {
    const auto parts = urlParts(address);
    if (!parts) return;
    // The port is part of the key, so one host on ports 80 and 443 is logged twice.
    const std::string host = parts->host + ":" + parts->port;
    std::lock_guard lock(m_mutex);
    if (!m_loggedHosts.insert(host).second) return;
    LOG(INFO) << " Proxy info2: " << parts->scheme << "=" << proxyForLog(proxy) << " for " << host
              << " (" << sourceText(choice) << ")";
}

void NetworkJournal::noteFailure(const std::string& address, const NetworkFailure& failure) {
    // A success leaves the earlier failure in place; only beginAttempt removes it.
    if (failure.cause == NetworkCause::None) return;
    const auto parts = urlParts(address);
    const std::string line =
        describeForLog(failure) + " (" + (parts ? parts->host : std::string("?")) + ")";
    std::lock_guard lock(m_mutex);
    // Stored before the repeat check, so lastFailure stays current even when nothing is logged.
    m_last = failure;
    // Retries of one fault would fill the log with the same line.
    if (line == m_lastLogged) return;
    m_lastLogged = line;
    LOG(INFO) << " Request failed: " << line;
}

NetworkFailure NetworkJournal::lastFailure() const {
    std::lock_guard lock(m_mutex);
    return m_last;
}

void NetworkJournal::beginAttempt() {
    std::lock_guard lock(m_mutex);
    m_loggedHosts.clear();
    m_last = NetworkFailure{};
    m_lastLogged.clear();
}

}  // namespace base
