// A person at the sign-in box who answers from a script, one entry per
// question; an exhausted script cancels.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/proxy_sign_in.h"

namespace testsupport {

class ScriptedPrompt : public base::ProxySignInPrompt {
  public:
    explicit ScriptedPrompt(std::vector<std::optional<base::ProxyCredentials>> answers)
        : m_answers(std::move(answers)) {}

    std::optional<base::ProxyCredentials> ask(const std::string& host,
                                              base::SignInRequest request) override {
        std::unique_lock lock(m_mutex);
        m_asked.emplace_back(host, request);
        // A held question stays open until release(), so that other requests
        // arrive while it is open.
        m_released.wait(lock, [this] { return !m_held; });
        if (m_next >= m_answers.size()) return std::nullopt;
        return m_answers[m_next++];
    }

    // As the UI thread does: while another thread's question is open, it
    // lets that question show (here: releases it) and waits for its close.
    bool waitHere(const std::function<bool()>& answered) override {
        if (!waitsHere) return false;
        release();
        std::unique_lock lock(m_mutex);
        ++m_waitedHere;
        m_closed.wait(lock, answered);
        return true;
    }
    void questionClosed() override {
        std::lock_guard lock(m_mutex);
        m_closed.notify_all();
    }

    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

    int waitedHere() const {
        std::lock_guard lock(m_mutex);
        return m_waitedHere;
    }

    bool waitsHere = false;

    std::vector<std::pair<std::string, base::SignInRequest>> asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::condition_variable m_closed;
    int m_waitedHere = 0;
    bool m_held = false;
    std::vector<std::optional<base::ProxyCredentials>> m_answers;
    std::size_t m_next = 0;
    std::vector<std::pair<std::string, base::SignInRequest>> m_asked;
};

}  // namespace testsupport
