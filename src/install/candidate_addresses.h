// The addresses a session may download the package from, in order, and the
// one the last run chose. The run's thread adds the landing page's address
// and chooses; the UI thread reads the list for the advice link.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace install {

class CandidateAddresses {
  public:
    // The product record's candidates; the chosen address stays.
    void reset(std::vector<std::string> addresses);
    void add(const std::string& address);
    std::vector<std::string> list() const;

    void choose(const std::string& address);
    std::string chosen() const;

    // What the advice link opens: the chosen address, else the first
    // candidate of the kind Downloader_type asks for (a CDN address for 2,
    // another for 1 and 3); empty when there is none.
    std::string adviceAddress(std::int32_t downloaderType) const;

  private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_addresses;
    std::string m_chosen;
};

}  // namespace install
