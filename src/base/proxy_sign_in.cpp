#include "base/proxy_sign_in.h"

#include <curl/curl.h>

namespace base {

void ProxySignIn::setPrompt(ProxySignInPrompt* prompt) {
    std::lock_guard lock(m_mutex);
    m_prompt = prompt;
}

std::optional<ProxyCredentials> ProxySignIn::known(const std::string& proxyHost) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_credentials.find(proxyHost);
    if (found == m_credentials.end()) return std::nullopt;
    return found->second;
}

std::optional<ProxyCredentials> ProxySignIn::afterRefusal(
    const std::string& proxyHost, const std::optional<ProxyCredentials>& tried) {
    std::unique_lock lock(m_mutex);
    while (m_asking) {
        ProxySignInPrompt* prompt = m_prompt;
        lock.unlock();
        const bool waited = prompt != nullptr && prompt->waitHere([this] {
            std::lock_guard answeredLock(m_mutex);
            return !m_asking;
        });
        lock.lock();
        if (!waited) m_answered.wait(lock, [this] { return !m_asking; });
    }
    // Someone else's answer came in meanwhile: try that first.
    const auto stored = m_credentials.find(proxyHost);
    if (stored != m_credentials.end() && (!tried || !(stored->second == *tried)))
        return stored->second;
    if (m_prompt == nullptr || m_cancelled.count(proxyHost) > 0) return std::nullopt;
    m_asking = true;
    ProxySignInPrompt* prompt = m_prompt;
    lock.unlock();
    const auto answer =
        prompt->ask(proxyHost, tried ? SignInRequest::AfterRefusal : SignInRequest::First);
    lock.lock();
    m_asking = false;
    if (answer) {
        m_credentials[proxyHost] = *answer;
    } else {
        m_credentials.erase(proxyHost);
        m_cancelled.insert(proxyHost);
    }
    m_answered.notify_all();
    lock.unlock();
    prompt->questionClosed();
    return answer;
}

unsigned long ProxySignIn::schemes(const std::string& proxyHost) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_schemes.find(proxyHost);
    return found == m_schemes.end() ? CURLAUTH_ANY : found->second;
}

void ProxySignIn::noteSchemes(const std::string& proxyHost, unsigned long offered) {
    if (offered == 0) return;
    std::lock_guard lock(m_mutex);
    m_schemes[proxyHost] = offered;
}

bool ProxySignIn::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_asking;
}

void ProxySignIn::allowAskingAgain() {
    std::lock_guard lock(m_mutex);
    m_cancelled.clear();
}

}  // namespace base
