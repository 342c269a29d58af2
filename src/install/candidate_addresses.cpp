/*
 * Keeps the address list and the chosen address behind one mutex, which each method holds for its
 * whole body. Readers get copies, so they can go on using them after the lock is released.
 */
#include "install/candidate_addresses.h"

#include "download/cdn_address.h"

namespace install {

void CandidateAddresses::reset(std::vector<std::string> addresses) {
    std::lock_guard lock(m_lock);
    m_addresses = std::move(addresses);
}

void CandidateAddresses::add(const std::string& address) {
    std::lock_guard lock(m_lock);
    m_addresses.push_back(address);
}

std::vector<std::string> CandidateAddresses::list() const {
    std::lock_guard lock(m_lock);
    return m_addresses;
}

void CandidateAddresses::choose(const std::string& address) {
    std::lock_guard lock(m_lock);
    m_chosen = address;
}

std::string CandidateAddresses::chosen() const {
    std::lock_guard lock(m_lock);
    return m_chosen;
}

std::string CandidateAddresses::adviceAddress(std::int32_t downloaderType) const {
    std::lock_guard lock(m_lock);
    // The members are read directly, as chosen() and list() would lock the same non-recursive
    // mutex again.
    if (!m_chosen.empty()) return m_chosen;
    if (downloaderType != 1 && downloaderType != 2 && downloaderType != 3) return "";
    const bool wantCdn = downloaderType == 2;
    for (const auto& address : m_addresses) {
        // For type 3 wantCdn is false, so CDN addresses at the front are passed over for the first
        // other one.
        if (isCdnAddress(address) == wantCdn) return address;
    }
    return "";
}

}  // namespace install
