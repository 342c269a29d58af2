// What the run's requests met on the network, for the log and the boxes:
// the proxy each host was reached through (logged once per host) and the
// cause of the latest failure.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "base/network_cause.h"
#include "base/proxy_resolver.h"

namespace base {

// Virtual, so that a shared library's copy of the request code logs through
// the program that made the journal, whose log is set up.
class NetworkJournal {
  public:
    virtual ~NetworkJournal() = default;
    virtual void noteUse(const std::string& address, const std::string& proxy,
                         const ProxyChoice& choice);
    virtual void noteFailure(const std::string& address, const NetworkFailure& failure);
    virtual NetworkFailure lastFailure() const;
    // A new attempt of the run starts without the old cause, and its log
    // names each host's proxy again.
    virtual void beginAttempt();

  private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_loggedHosts;
    NetworkFailure m_last;
    std::string m_lastLogged;
};

}  // namespace base
